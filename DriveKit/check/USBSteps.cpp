#include "DriveKit/check/USBSteps.h"

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/discovery/DriveNaming.h"
#include "Platform/DiskName.h"
#include "Support/Joined.h"

#include <unistd.h>

#include <algorithm>

namespace DriveKit {

namespace {

// What the last look before the kernel's storage driver lets go of a device
// found in the way: anything of it refuses the detach.
struct InTheWay {
    std::vector<std::string> reasons; // why the drive must not be taken at all (storage built on it, …)
    std::vector<std::string> holders; // processes that hold the drive's own device nodes open
    std::vector<std::string> mounted; // mount points of its volumes

    bool empty() const { return reasons.empty() && holders.empty() && mounted.empty(); }

    // The refusal's text for the interface open that it stops.
    std::string text() const
    {
        std::vector<std::string> parts;
        if (!reasons.empty()) parts.push_back("must not be taken: " + Support::joined(reasons, ", "));
        if (!holders.empty()) parts.push_back("in use: " + Support::joined(holders, "; "));
        if (!mounted.empty()) parts.push_back("still mounted: " + Support::joined(mounted, ", "));
        return Support::joined(parts, "; ");
    }

    // What the check reports for it.
    Checker::Error failure() const
    {
        using Failure = Checker::Failure;
        if (!reasons.empty()) return Checker::Error(Failure::unsafe(reasons));
        if (!holders.empty()) return Checker::Error(Failure::busy(Support::joined(holders, "\n  ")));
        return Checker::Error(Failure::busy("Mounted when the device was to be taken over: " + Support::joined(mounted, ", ")));
    }
};

// The device nodes of the drives and of their volumes: "/dev/sdb", "/dev/sdb1".
std::vector<std::string> deviceNodes(const std::vector<Drive>& drives)
{
    std::vector<std::string> nodes;
    const auto add = [&](const std::string& name) {
        if (!Platform::DiskName::isPlain(name)) return;
        const std::string node = "/dev/" + name;
        if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
    };
    for (const auto& drive : drives) {
        add(drive.bsdName);
        for (const auto& volume : drive.volumes) add(volume.bsdName);
    }
    return nodes;
}

// The drives below the USB device as they are now, and what of them is in the way of a detach.
InTheWay lookBeforeDetach(const Checker::Services& services, std::int64_t locationID, const Checker::Log& log)
{
    InTheWay found;
    if (!services.tree) return found;
    const auto drives = Discovery::drivesAtUSBLocation(services.tree->snapshot(), locationID);
    for (const auto& drive : drives) {
        // Asked again: storage built on the disk since the check began (the
        // kernel's holders of the disk and its partitions), swap switched on.
        for (auto& reason : captureBlockers(drive)) {
            if (std::find(found.reasons.begin(), found.reasons.end(), reason) == found.reasons.end()) {
                found.reasons.push_back(std::move(reason));
            }
        }
        for (const auto& volume : drive.volumes) {
            if (volume.mountPoint) found.mounted.push_back(*volume.mountPoint);
        }
    }
    // A program reading or writing the disk itself (a running dd, a
    // partitioner, a disk image tool) holds no file on any volume.
    if (services.openFiles) {
        if (const auto nodes = deviceNodes(drives); !nodes.empty()) {
            found.holders = Checker::openFileHolders(*services.openFiles, nodes, log);
        }
    }
    return found;
}

} // namespace

Checker::USBSteps Checker::USBSteps::standard(const Services& services, const Log& log)
{
    USBSteps steps;
    Support::Clock* clock = services.clock ? services.clock : &Support::SystemClock::shared();
    const std::function<bool()> isRoot = services.isRoot ? services.isRoot : [] { return ::geteuid() == 0; };
    steps.isRoot = isRoot;
    steps.backupRunning = [backups = services.backups](const Drive& drive) {
        return backups && timeMachineIsBackingUp(*backups, drive);
    };
    steps.openFileHolders = [openFiles = services.openFiles, log](const std::vector<std::string>& mountPoints) {
        if (!openFiles) return std::vector<std::string>{};
        return Checker::openFileHolders(*openFiles, mountPoints, log);
    };
    steps.unmountWhole = [arbiter = services.arbiter, clock](const std::string& bsdName) -> Support::Result<void, Error> {
        if (!arbiter) return Support::failure(Error(DiskArb::Failure::noDisk()));
        auto done = DiskArb::unmountWhole(*arbiter, *clock, bsdName, unmountTimeoutSeconds);
        if (!done.ok()) return Support::failure(Error(done.error()));
        return {};
    };
    steps.mountWhole = [arbiter = services.arbiter, clock](const std::string& bsdName) {
        if (arbiter) (void)DiskArb::mountWhole(*arbiter, *clock, bsdName);
    };
    steps.stillMounted = [tree = services.tree](const std::string& bsdName) {
        std::vector<std::string> mounted;
        if (!tree) return mounted;
        const auto drive = Discovery::drive(tree->snapshot(), bsdName);
        if (!drive) return mounted;
        for (const auto& volume : drive->volumes) {
            if (volume.mountPoint) mounted.push_back(*volume.mountPoint);
        }
        return mounted;
    };
    steps.capture = [services, clock, isRoot, log](std::int64_t locationID)
        -> Support::Result<std::shared_ptr<HandedOverDrive>, Error> {
        if (!services.usbHost) return Support::failure(Error(CapturedUSBDrive::Failure::of(CapturedUSBDrive::Failure::Kind::deviceNotFound)));
        auto options = services.capture;
        options.clock = clock;
        options.isRoot = isRoot;
        // The last look before the kernel's storage driver lets go of the
        // device: detaching it under a mounted file system would lose what
        // that file system has not written yet, under a program that uses
        // the disk itself would cut that program off mid-write, and under
        // storage built on the disk (encryption, LVM, RAID) would pull the
        // ground from under it. Any of them refuses the detach.
        auto inTheWay = std::make_shared<InTheWay>();
        options.detachCheck = [services, locationID, inTheWay, log](std::uint8_t) -> std::optional<std::string> {
            *inTheWay = lookBeforeDetach(services, locationID, log);
            if (inTheWay->empty()) return std::nullopt;
            return inTheWay->text();
        };
        auto captured = CapturedUSBDrive::capture(*services.usbHost, locationID, options);
        if (!captured.ok()) {
            if (!inTheWay->empty()) return Support::failure(inTheWay->failure());
            return Support::failure(Error(captured.error()));
        }
        return std::shared_ptr<HandedOverDrive>(std::move(captured).value());
    };
    steps.waitForReturn = [services](std::int64_t locationID, std::int64_t expected, const Log& waitLog) {
        Checker::waitForReturn(services, locationID, expected, returnTimeoutSeconds, waitLog);
    };
    return steps;
}

} // namespace DriveKit
