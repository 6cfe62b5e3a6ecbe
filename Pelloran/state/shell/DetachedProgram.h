#pragma once

#include "Support/Result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Pelloran {

// What a started program's standard input, output and error are.
enum class StartedStreams {
    // /dev/null: a program started for a short-lived caller (a script's
    // `x=$(…)` or `… | head`) must not hold the caller's pipes open, or the
    // caller's reader waits until the program quits.
    nullDevice,
    // The starter's own: a copy that takes the starter's place keeps
    // writing its log where the starter's went.
    inherited,
};

// Starts a program with an argument vector (no shell) in a session of its
// own, as nobody's child to wait for, and returns once it has been executed
// or has failed to be. `environment` is the whole environment it gets
// ("NAME=value" entries). No descriptor beyond the standard streams is
// passed on.
Support::Result<void, std::string> startDetached(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments,
                                                 const std::vector<std::string>& environment,
                                                 StartedStreams streams = StartedStreams::nullDevice);

// This process's environment, as startDetached takes it.
std::vector<std::string> currentEnvironment();

} // namespace Pelloran
