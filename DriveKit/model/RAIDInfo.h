#pragma once

#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace DriveKit {

// The software RAID set a drive belongs to.
struct RAIDInfo {
    std::string setName;
    std::string level;        // as the system names it: "Mirror", "Stripe", "Concat", …
    std::string status;       // the set's status
    std::string memberStatus; // this drive's status within the set
    std::int64_t memberCount = 0;
    std::optional<std::string> setBSDName; // the set's own disk

    // The set's kind inside a sentence: "RAID 1 mirror"; a level outside the table as stored.
    std::string levelText() const;
    // The level as a noun on its own: "Mirror".
    std::string levelLabel() const;
    std::string statusLabel() const;
    std::string memberStatusLabel() const;

    nlohmann::json toJson() const;
    static Support::Result<RAIDInfo, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const RAIDInfo&) const = default;
};

} // namespace DriveKit

template <>
struct std::hash<DriveKit::RAIDInfo> {
    std::size_t operator()(const DriveKit::RAIDInfo& info) const noexcept;
};
