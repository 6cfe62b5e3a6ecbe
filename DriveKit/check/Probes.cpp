/*
 * Answers two questions about a drive: whether a running Time Machine backup writes to one of its
 * volumes, and which processes hold files open below given mount points. Each query to the backup
 * status or the open-file service gets the same time limit, and the answers become a yes or no or
 * lines for people to read. Nothing is kept between calls.
 */
#include "DriveKit/check/Checker.h"

#include <fmt/format.h>

#include <chrono>
#include <set>
#include <utility>

namespace DriveKit {

namespace {

Support::Duration probeLimit()
{
    return std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(Checker::probeLimitSeconds));
}

} // namespace

bool Checker::timeMachineIsRunning(const Platform::BackupStatus& backups)
{
    return backups.isRunning(probeLimit());
}

bool Checker::timeMachineIsBackingUp(const Platform::BackupStatus& backups, const Drive& drive)
{
    // Destinations are asked for only while a backup runs; getting past this line starts a second
    // query with a time limit of its own.
    if (!timeMachineIsRunning(backups)) return false;
    std::set<std::string> mountPoints;
    for (const auto& volume : drive.volumes) {
        if (volume.mountPoint) mountPoints.insert(*volume.mountPoint);
    }
    // Whole paths: a destination inside one of the drive's volumes is not one of them.
    for (const auto& destination : backups.destinationMountPoints(probeLimit())) {
        if (mountPoints.count(destination)) return true;
    }
    return false;
}

std::vector<std::string> Checker::holderLines(const Platform::OpenFiles::Listing& listing)
{
    // Only the first file of each process on each mount point is named.
    std::set<std::pair<std::string, std::int64_t>> named;
    std::vector<std::string> lines;
    for (const auto& use : listing.uses) {
        // emplace reports false for a pair already named: ten files of one process on one mount
        // point give one line, files on two mount points give two.
        if (!named.emplace(use.mountPoint, use.pid).second) continue;
        if (use.descriptor == "cwd") {
            lines.push_back(fmt::format("{} (PID {}) has its working folder at {}", use.command, use.pid, use.path));
        } else {
            lines.push_back(fmt::format("{} (PID {}) has {} open", use.command, use.pid, use.path));
        }
    }
    return lines;
}

std::vector<std::string> Checker::openFileHolders(const Platform::OpenFiles& openFiles,
                                                  const std::vector<std::string>& mountPoints, const Log& log)
{
    const auto listing = openFiles.usesUnder(mountPoints, probeLimit());
    if (!listing.complete) {
        log(fmt::format("Not every process could be asked about open files within {} s; the unmount will tell "
                        "whether something still uses the drive.",
                        static_cast<int>(probeLimitSeconds)));
    }
    // An incomplete listing is turned into lines as well, so an empty result alone doesn't prove
    // that nothing is open.
    return holderLines(listing);
}

} // namespace DriveKit
