#pragma once

#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace DriveKit {

// One process's write counter at one moment. The pair (pid, started)
// identifies a process across readings: a pid that comes back with another
// start time is another process.
struct ProcessWrites {
    std::int32_t pid = 0;
    std::uint64_t started = 0; // start time in microseconds since 1970-01-01 00:00 UTC; 0 when unreadable
    std::string path;          // executable path (UTF-8); empty when unreadable
    std::uint64_t written = 0; // bytes written to storage since the process started
    std::optional<std::uint32_t> user{}; // the user it runs as (effective user id); nothing when unknown

    // {"pid", "started", "path", "written", "user"}: the first four required
    // when read, "user" written only when known.
    nlohmann::json toJson() const;
    static Support::Result<ProcessWrites, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const ProcessWrites&) const = default;
};

} // namespace DriveKit
