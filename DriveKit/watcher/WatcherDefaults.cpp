// The watcher's default side effects: describing a disk by discovery, root as an
// effective user id of 0, and the library's own health check of each kind of drive.

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/watcher/Watcher.h"

#include <unistd.h>

namespace DriveKit {

Watcher::Mac Watcher::standardMac(Checker::Services services)
{
    Mac mac;
    mac.describe = [tree = services.tree](const std::string& bsdName) -> std::optional<Drive> {
        if (!tree) return std::nullopt;
        return Discovery::drive(tree->snapshot(), bsdName);
    };
    if (!services.isRoot) services.isRoot = [] { return ::geteuid() == 0; };
    mac.isRoot = services.isRoot;
    mac.check = [services](const Drive& drive, const Log& log, const Release& release) -> CheckResult {
        auto result = Checker::check(drive, log, release, services);
        if (result.ok()) return std::move(result).value();
        const auto* failure = std::get_if<Checker::Failure>(&result.error());
        const bool unsupported = failure && failure->kind() == Checker::Failure::Kind::unsupported;
        return Support::failure(CheckFailure{unsupported ? CheckFailure::Kind::unsupported : CheckFailure::Kind::readFailed,
                                             Checker::describe(result.error())});
    };
    return mac;
}

} // namespace DriveKit
