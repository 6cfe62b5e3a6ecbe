#include "DriveKit/check/USBSteps.h"

#include "DriveKit/discovery/Discovery.h"

#include <unistd.h>

namespace DriveKit {

namespace {

// The mount points of every volume of the drives below the USB device at the location, as the tree has them now.
std::vector<std::string> mountedBelowDevice(const Platform::DeviceTree& tree, std::int64_t locationID)
{
    std::vector<std::string> mounted;
    for (const auto& drive : Discovery::allDrives(tree.snapshot())) {
        if (!drive.usb || drive.usb->locationID != locationID) continue;
        for (const auto& volume : drive.volumes) {
            if (volume.mountPoint) mounted.push_back(*volume.mountPoint);
        }
    }
    return mounted;
}

std::string commaJoined(const std::vector<std::string>& items)
{
    std::string joined;
    for (const auto& item : items) joined += (joined.empty() ? "" : ", ") + item;
    return joined;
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
    steps.capture = [services, clock, isRoot](std::int64_t locationID)
        -> Support::Result<std::shared_ptr<HandedOverDrive>, Error> {
        if (!services.usbHost) return Support::failure(Error(CapturedUSBDrive::Failure::of(CapturedUSBDrive::Failure::Kind::deviceNotFound)));
        auto options = services.capture;
        options.clock = clock;
        options.isRoot = isRoot;
        // The last look before the kernel's storage driver lets go of the
        // device: detaching it under a mounted file system would lose what
        // that file system has not written yet, so any volume of the device
        // still (or again) mounted refuses the detach.
        auto mountedAtDetach = std::make_shared<std::vector<std::string>>();
        options.detachCheck = [tree = services.tree, locationID, mountedAtDetach](std::uint8_t) -> std::optional<std::string> {
            if (!tree) return std::nullopt;
            *mountedAtDetach = mountedBelowDevice(*tree, locationID);
            if (mountedAtDetach->empty()) return std::nullopt;
            return "still mounted: " + commaJoined(*mountedAtDetach);
        };
        auto captured = CapturedUSBDrive::capture(*services.usbHost, locationID, options);
        if (!captured.ok()) {
            if (!mountedAtDetach->empty()) {
                return Support::failure(Error(Failure::busy("Mounted when the device was to be taken over: " +
                                                            commaJoined(*mountedAtDetach))));
            }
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
