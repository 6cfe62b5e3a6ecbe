#pragma once

#include "DriveKit/writes/ProcessWrites.h"
#include "Support/IsoDate.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace DriveKit {

// One reading of all counters: every readable process's counter, and the
// storage device's own cumulative bytes-written counter when it is known.
struct WriteSample {
    Support::Date at;                         // when the counters were read
    std::vector<ProcessWrites> processes;     // every readable process at `at`
    std::optional<std::uint64_t> driveWritten; // the device's own counter at `at`

    // {"at": ISO 8601 date in whole seconds, "processes": [...], "driveWritten": n}
    // ("driveWritten" only when known; a missing or null one reads as unknown).
    nlohmann::json toJson() const;
    static Support::Result<WriteSample, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const WriteSample&) const = default;
};

} // namespace DriveKit
