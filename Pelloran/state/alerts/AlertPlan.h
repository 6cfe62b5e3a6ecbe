#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Tier.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace Pelloran {

// The alerts one refresh of the drive list calls for: drives whose tier got
// worse since they were last seen (not limited), drives that run hot, and
// volumes that are almost full; with the tier memory to keep for the next
// refresh. A pure function: it reads no setting and posts nothing.
struct AlertPlan {
    struct Worse {
        DriveSummary drive;
        Tier from = Tier::healthy;
        bool operator==(const Worse&) const = default;
    };
    struct Hot {
        DriveSummary drive;
        std::int64_t celsius = 0;
        bool operator==(const Hot&) const = default;
    };
    struct LowSpace {
        std::string volume;
        std::int64_t free = 0;   // bytes
        std::int64_t percent = 0; // free share, truncated toward zero
        DriveSummary::Kind kind = DriveSummary::Kind::other;
        bool operator==(const LowSpace&) const = default;
    };
    using Alert = std::variant<Worse, Hot, LowSpace>;

    // A drive at this temperature or hotter runs hot, whatever its kind.
    static constexpr std::int64_t hotCelsius = 70;

    std::vector<Alert> alerts;
    std::map<std::string, std::string> lastTiers; // drive id → tier word

    // Per non-limited drive in order its worse alert then its hot alert; then
    // every low-space alert, drive by drive and volume by volume. A remembered
    // word that is no tier word counts as no memory; entries of drives absent
    // now, or limited now, stay as they were.
    static AlertPlan plan(const std::vector<DriveSummary>& drives, const std::map<std::string, std::string>& remembered,
                          std::int64_t lowSpacePercent);

    bool operator==(const AlertPlan&) const = default;
};

} // namespace Pelloran
