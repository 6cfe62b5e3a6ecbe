#pragma once

#include "Pelloran/state/intents/DriveCatalog.h"
#include "Pelloran/rules/model/Tier.h"
#include "Support/IsoDate.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace Pelloran {

// A drive as the scripting actions show it and return it: who it is (its
// known key), how healthy, how connected, when last checked, and the one-drive
// answer. Scripts read its fields; people read its title and subtitle.
struct DriveHealthEntity {
    std::string id; // the drive's known key
    std::string name;
    Tier tier = Tier::limited;
    std::optional<std::int64_t> score;
    std::optional<std::int64_t> lifeLeft;    // percent
    std::optional<std::int64_t> temperature; // °C
    std::optional<std::string> forecast;     // the forecast's range, while the drive has rated life left
    std::string connection;
    std::optional<Support::Date> lastCheck;
    bool isConnected = false;
    bool needsAttention = false;
    std::string summary;

    DriveHealthEntity() = default;
    DriveHealthEntity(const DriveCatalog::Item& item, bool live, Support::Date now);

    // What stands for an identifier no drive answers to.
    static DriveHealthEntity placeholder(std::string id);

    // The name, and under it the tier (or "Not connected") and the connection.
    const std::string& title() const { return name; }
    std::string subtitle() const;

    // The fields under their names, a date as ISO 8601, the tier as its raw
    // value, absent values as null.
    nlohmann::json toJson() const;

    bool operator==(const DriveHealthEntity&) const = default;
};

} // namespace Pelloran
