#pragma once

#include "Support/Result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Pelloran {

// Starts a program with an argument vector (no shell) in a session of its
// own, as nobody's child to wait for, and returns once it has been executed
// or has failed to be. `environment` is the whole environment it gets
// ("NAME=value" entries).
Support::Result<void, std::string> startDetached(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments,
                                                 const std::vector<std::string>& environment);

// This process's environment, as startDetached takes it.
std::vector<std::string> currentEnvironment();

} // namespace Pelloran
