#include "Pelloran/programs/app/ScanHook.h"

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/scan/ReadLimit.h"
#include "Pelloran/programs/app/HandOverAccess.h"
#include "Pelloran/programs/app/QuitSignals.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/handover/USBHealth.h"
#include "Pelloran/rules/handover/USBStep.h"
#include "Pelloran/state/launch/LaunchHooks.h"
#include "Platform/OperatingSystem.h"
#include "Platform/StandIns.h"
#include "Platform/blockdevice/BlockDevices.h"
#include "Support/Logger.h"

#include <QtWidgets/QApplication>

#include <algorithm>
#include <stop_token>
#include <thread>

namespace Pelloran {

namespace {

const Support::Logger& scanHookLog()
{
    static const Support::Logger logger{"usb"};
    return logger;
}

} // namespace

std::optional<int> runScanHook(const std::vector<std::string>& arguments, const Platform::Machine& machine)
{
    const auto requests = LaunchHooks::requested(arguments);
    const auto request = std::find_if(requests.begin(), requests.end(),
                                      [](const LaunchHooks::Request& r) { return r.hook == LaunchHooks::Hook::scan; });
    if (request == requests.end()) return std::nullopt;
    Support::SystemClock& clock = Support::SystemClock::shared();
    Support::ThreadScheduler scheduler(clock);
    auto standIns = Platform::StandIns::forMachine(machine, clock, scheduler);
    if (!standIns.ok()) {
        scanHookLog().error("{}", formatted("test-scan: the drives cannot be listed: %@", {standIns.error()}));
        return 1;
    }
    const auto drives = DriveKit::Discovery(*standIns.value().tree).allDrives();
    const auto name = LaunchHooks::checkDrive(*request, drives);
    if (!name.ok()) {
        scanHookLog().error("{}", name.error());
        return 1;
    }
    // The result is dereferenced without a test against the end, so this relies on checkDrive
    // passing only a name found in the same list.
    const auto drive = *std::find_if(drives.begin(), drives.end(),
                                     [&](const DriveKit::Drive& d) { return d.bsdName == name.value(); });
    const auto accessOrError = accessoryAccessFor(machine, scheduler);
    if (!accessOrError.ok()) {
        scanHookLog().error("test-scan: {}", accessOrError.error());
        return 1;
    }
    const std::shared_ptr<AccessoryAccess> access = accessOrError.value();
    auto checker = DriveKit::Checker::Services::of(standIns.value(), clock);
    checker.isRoot = DriveKit::Checker::Services::handOverIsThePermission;
    // The one switch: the system allows the hand-over and this user may take the drive's USB device.
    const auto system = Platform::OperatingSystem::of(machine);
    // With no usbAccess, or a drive without USB details, this is true; only when both exist does
    // mayOpen decide, by location ID.
    const bool mayOpen = !standIns.value().usbAccess || !drive.usb ||
                         standIns.value().usbAccess->mayOpen(drive.usb->locationID);
    const bool available = system.ok() && system.value().usbHandOver && mayOpen;
    // A termination signal ends the program: the scan gives up on the drive
    // at once, gives it back and does not wait to see it return.
    std::stop_source ending;
    // Must be set before `services` is built from `checker`, so that the scan gets the token.
    checker.ending = ending.get_token();
    const USBHealth::Services services{checker, access, available, {}};
    const auto blockDevices = Platform::BlockDevices::forMachine(machine, clock);
    const auto maxBytes = blockDevices ? DriveKit::ReadLimit::maxBytes(*blockDevices, drive.bsdName) : std::nullopt;
    // Declared after `ending`, which its callback holds by reference, and so destroyed before it.
    QuitSignals quitSignals([&ending] { ending.request_stop(); });

    // The scan runs away from the main thread, whose events a confirmation needs.
    std::thread scanning([&] {
        USBHealth::scan(drive, drive.bsdName, true, DriveKit::SurfaceScan::Mode::quick, maxBytes, services,
                        [](USBStep step) { scanHookLog().notice("test-scan step {}", stepName(step)); }, ending.get_token(),
                        {});
        // Queued to the application object, the quit runs on the main thread. If the scan ends
        // before exec() has started, the event waits for the loop, where a direct quit would have
        // no effect.
        QMetaObject::invokeMethod(qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
    });
    QApplication::exec();
    // The worker uses the locals above by reference, so it must end before they are destroyed;
    // destroying a thread that is still joinable would also terminate the process.
    scanning.join();
    return 0;
}

} // namespace Pelloran
