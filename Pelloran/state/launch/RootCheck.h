#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace Pelloran {

// Pelloran never runs as root: its window, files and settings are one user's,
// and the only part that needs privileges is the drive-health helper, which
// holds its own capabilities. Run as root it would write root-owned files
// into a user's folders and show a desktop as the superuser.
struct RootCheck {
    // Nothing for an ordinary user; the line that says why the program stops
    // when either the real or the effective user is root.
    static std::optional<std::string> problem(uid_t realUser, uid_t effectiveUser);
    // The same for this process.
    static std::optional<std::string> processProblem();
    // The exit status of a program that refuses to run as root.
    static constexpr int exitStatus = 77;
};

} // namespace Pelloran
