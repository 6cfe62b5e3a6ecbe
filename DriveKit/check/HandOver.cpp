#include "DriveKit/check/USBSteps.h"

#include "DriveKit/discovery/DriveNaming.h"
#include "DriveKit/text/DriveKitText.h"
#include "Support/Joined.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string_view>

namespace DriveKit {

namespace {

// Holder lines of processes that index or watch every volume and let go
// when asked: they never stop an unmount, so they do not stop the check.
bool isIndexingHolder(std::string_view line)
{
    static constexpr std::array<std::string_view, 3> names{"mds", "mdworker", "fseventsd"};
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return line.starts_with(name); });
}

std::string joinedHolders(const std::vector<std::string>& lines) { return Support::joined(lines, "\n  "); }

// The whole disk a volume lies on. A BSD name says it: a final "s" and
// digits removed (disk5s2 lies on disk5), so a volume of an APFS container
// names the container's disk. Linux's partition names do not (sdb1, but also
// sds1 on the disk sds, nvme0n1p2), and there a drive's volumes are the
// partitions discovery found below the drive's own disk: they lie on it.
std::string wholeDiskOf(const std::string& volume, const std::string& drive)
{
    const auto digitsBefore = [&](std::size_t end) {
        std::size_t start = end;
        while (start > 0 && volume[start - 1] >= '0' && volume[start - 1] <= '9') --start;
        return start;
    };
    if (!volume.starts_with("disk")) return drive;
    const std::size_t sliceDigits = digitsBefore(volume.size());
    if (sliceDigits == volume.size()) return drive; // no slice number at the end
    if (sliceDigits < 1 || volume[sliceDigits - 1] != 's') {
        return digitsBefore(volume.size()) == 4 ? volume : drive; // "disk5": a whole disk's own volume
    }
    const std::size_t diskDigits = digitsBefore(sliceDigits - 1);
    if (diskDigits != 4 || diskDigits == sliceDigits - 1) return drive;
    return volume.substr(0, sliceDigits - 1);
}

// The drive's own whole disk first, then every other whole disk its volumes
// lie on, in plain text order (disk10 before disk9).
std::vector<std::string> wholeDisksToUnmount(const Drive& drive)
{
    std::set<std::string> others;
    for (const auto& volume : drive.volumes) others.insert(wholeDiskOf(volume.bsdName, drive.bsdName));
    others.erase(drive.bsdName);
    std::vector<std::string> disks{drive.bsdName};
    disks.insert(disks.end(), others.begin(), others.end());
    return disks;
}

std::vector<std::string> mountPointsOf(const Drive& drive)
{
    std::vector<std::string> mountPoints;
    for (const auto& volume : drive.volumes) {
        if (volume.mountPoint) mountPoints.push_back(*volume.mountPoint);
    }
    return mountPoints;
}

// A refusal can come part-way through a whole disk: the volumes taken down
// before it stay down. True when a volume of the drive on that disk that was
// mounted before the check is no longer mounted now.
bool tookDownPart(const Drive& drive, const std::string& disk, const std::vector<std::string>& stillMounted)
{
    return std::any_of(drive.volumes.begin(), drive.volumes.end(), [&](const Volume& volume) {
        return volume.mountPoint && wholeDiskOf(volume.bsdName, drive.bsdName) == disk &&
               std::find(stillMounted.begin(), stillMounted.end(), *volume.mountPoint) == stillMounted.end();
    });
}

} // namespace

std::int64_t Checker::expectedVolumes(const Drive& drive)
{
    if (drive.volumes.empty()) return 0;
    const auto mounted = std::count_if(drive.volumes.begin(), drive.volumes.end(),
                                       [](const Volume& volume) { return volume.mountPoint.has_value(); });
    return std::max<std::int64_t>(1, mounted);
}

Support::Result<HealthReport, Checker::Error> Checker::handOver(const Drive& drive, const Log& log,
                                                                const Release& onRelease, const USBSteps& steps)
{
    std::optional<HealthReport> report;
    auto done = handOverWith(drive, log, onRelease, steps, [&](HandedOverDrive& device) -> std::optional<Error> {
        auto read = readTakenOver(device, drive, log);
        if (!read.ok()) return read.error();
        report = std::move(read).value();
        return std::nullopt;
    });
    if (!done.ok()) return Support::failure(done.error());
    if (report) return std::move(*report);
    return Support::failure(Error(Failure::unsupported(text("Unknown error."))));
}

Support::Result<void, Checker::Error> Checker::handOverWith(const Drive& drive, const Log& log, const Release& onRelease,
                                                            const USBSteps& steps, const Work& work)
{
    // Steps 1 to 4 change nothing.
    if (auto blockers = captureBlockers(drive); !blockers.empty()) {
        return Support::failure(Error(Failure::unsafe(std::move(blockers))));
    }
    if (!steps.isRoot()) return Support::failure(Error(CapturedUSBDrive::Failure::of(CapturedUSBDrive::Failure::Kind::notRoot)));
    if (!drive.usb) return Support::failure(Error(Failure::unsupported(text("No USB device found for this drive."))));
    const std::int64_t location = drive.usb->locationID;
    if (steps.backupRunning(drive)) return Support::failure(Error(Failure::backupRunning()));

    // The whole disks this call unmounted, in order. Whatever stops the check
    // after the first of them went down asks for them to be mounted again,
    // most recent first, before the failure is reported: a check that fails
    // must not leave the user's drive unmounted.
    std::vector<std::string> unmounted;
    const auto mountAgain = [&] {
        for (auto name = unmounted.rbegin(); name != unmounted.rend(); ++name) {
            log("Mounting " + *name + " again\u2026");
            steps.mountWhole(*name);
        }
    };

    const auto mountPoints = mountPointsOf(drive);
    if (!mountPoints.empty()) {
        // Open files: processes that merely index the volume let go by themselves.
        auto holders = steps.openFileHolders(mountPoints);
        std::erase_if(holders, [](const std::string& line) { return isIndexingHolder(line); });
        if (!holders.empty()) return Support::failure(Error(Failure::busy(joinedHolders(holders))));

        log("Unmounting " + drive.bsdName + "\u2026");
        for (const auto& disk : wholeDisksToUnmount(drive)) {
            auto done = steps.unmountWhole(disk);
            if (done.ok()) {
                unmounted.push_back(disk);
                continue;
            }
            const auto* refusal = std::get_if<DiskArb::Failure>(&done.error());
            const bool refused = refusal && refusal->kind() == DiskArb::Failure::Kind::unmountRefused;
            // A time-out is the arbiter's to undo (it mounts again what lands
            // late); a refusal leaves what it took down before it to this call.
            if (refused && tookDownPart(drive, disk, steps.stillMounted(disk))) unmounted.push_back(disk);
            mountAgain();
            if (refused) {
                const auto lines = steps.openFileHolders(mountPoints);
                return Support::failure(Error(Failure::busy(lines.empty() ? refusal->text() : joinedHolders(lines))));
            }
            return Support::failure(done.error());
        }

        if (const auto still = steps.stillMounted(drive.bsdName); !still.empty()) {
            mountAgain();
            return Support::failure(Error(Failure::busy("Still mounted after unmounting: " + Support::joined(still, ", "))));
        }
    }

    // Take the device over, read it, give it back.
    log("Taking over the USB device\u2026");
    bool worked = false;
    std::optional<Error> error;
    auto captured = steps.capture(location);
    if (!captured.ok()) {
        onRelease();
        error = captured.error();
    } else {
        auto device = std::move(captured).value();
        error = work(*device);
        worked = !error;
        log(fixedText("Giving the device back to macOS\u2026"));
        device->release();
        onRelease();
        device.reset();
    }

    log("Waiting for the drive to come back\u2026");
    steps.waitForReturn(location, expectedVolumes(drive), log);
    if (worked) return {};
    // A failed check leaves no disk it unmounted behind unmounted; one the
    // system (or the wait) has mounted again by now is left as it is.
    std::erase_if(unmounted, [&](const std::string& name) { return !steps.stillMounted(name).empty(); });
    mountAgain();
    if (error) return Support::failure(std::move(*error));
    return Support::failure(Error(Failure::unsupported(text("Unknown error."))));
}

} // namespace DriveKit
