#pragma once

#include "DriveKit/model/Drive.h"
#include "Support/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace DriveKit {

class Discovery;

// The gate a drive name from outside (a command-line argument, a link, a
// stored file) passes before anything builds a /dev or /sys path from it:
// the name must be plain (`^[a-z0-9]+$`) and name a drive discovery lists
// now. Only the checked name that comes back may be put into a path.
struct DriveNameCheck {
    enum class Problem {
        malformed,     // empty, too long, or other characters than a–z and 0–9
        notDiscovered, // well formed, but no drive of that name is attached
    };

    // A plain English description of the problem, naming the refused name safely.
    static std::string describe(Problem problem, std::string_view name);

    // The name is made only of a–z and 0–9, 1 to 32 characters (the rule
    // itself is Platform::DiskName::isPlain, which the platform layer, below
    // this library, checks with too).
    static bool isWellFormed(std::string_view name);

    // The name when it is well formed and one of the drives has it.
    static Support::Result<std::string, Problem> check(std::string_view name, const std::vector<Drive>& drives);
    // The same against a fresh discovery.
    static Support::Result<std::string, Problem> check(std::string_view name, const Discovery& discovery);
};

} // namespace DriveKit
