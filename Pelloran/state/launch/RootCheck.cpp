/*
 * Compares two user ids with 0 and gives either nothing or the text to show, while processProblem
 * feeds in the ids of the running process.
 */
#include "Pelloran/state/launch/RootCheck.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <unistd.h>

namespace Pelloran {

std::optional<std::string> RootCheck::problem(uid_t realUser, uid_t effectiveUser)
{
    // Both ids must be non-zero: real 1000 with effective 0 still gets the text.
    if (realUser != 0 && effectiveUser != 0) return std::nullopt;
    return text("pelloran: Pelloran does not run as root. Start it as your own user: it reads drive health "
                "through its helper, which tools/start installs with the rights it needs.");
}

std::optional<std::string> RootCheck::processProblem() { return problem(::getuid(), ::geteuid()); }

} // namespace Pelloran
