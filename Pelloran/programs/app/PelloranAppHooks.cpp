/*
 * Runs the launch's one-shot hooks. The parsed requests are searched one kind at a time, in the
 * order SMART, eject, self-test, remount, and the first match is carried through to a status, so a
 * launch runs at most one hook. A branch lists the machine's drives, passes them to its
 * LaunchHooks function and returns the resulting exit status, or 1 when the drives cannot be
 * listed. Eject reports on standard output, the others through the USB log.
 */
#include "Pelloran/programs/app/PelloranAppInternal.h"

#include "DriveKit/check/Checker.h"
#include "DriveKit/discovery/Discovery.h"
#include "Pelloran/programs/app/HandOverAccess.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/handover/USBHealth.h"
#include "Pelloran/state/launch/LaunchHooks.h"
#include "Platform/StandIns.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Platform/smart/SMARTClients.h"
#include "Support/Clock.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace Pelloran::PelloranAppParts {

const Support::Logger& usbLog()
{
    // Built on the first call and kept until the program ends, so the returned reference can be
    // held.
    static const Support::Logger logger{"usb"};
    return logger;
}

// A one-shot hook, run before any window: its status, or nothing when the
// arguments ask for none. The SMART hook, when asked for, runs first and ends
// the launch, as it ends the process inside the launch itself.
std::optional<int> runHooks(const std::vector<std::string>& arguments, const Platform::Machine& machine)
{
    const auto requests = LaunchHooks::requested(arguments);
    if (requests.empty()) return std::nullopt;
    // Kind outranks position: given an eject request followed by a SMART request, this loop passes
    // over the eject and runs SMART. A second request of the same kind is not run.
    for (const auto& request : requests) {
        if (request.hook != LaunchHooks::Hook::smart) continue;
        const auto tree = Platform::DeviceTree::forMachine(machine);
        if (!tree.ok()) {
            usbLog().error("{}", formatted("test-smart: the drives cannot be listed: %@", {tree.error()}));
            return 1;
        }
        const auto drives = DriveKit::Discovery(*tree.value()).allDrives();
        const auto clients = Platform::SMARTClients::forMachine(machine);
        const auto outcome = LaunchHooks::runSmart(request, drives, *clients);
        if (outcome.exitStatus == 0) {
            usbLog().notice("{}", outcome.line);
        } else {
            usbLog().error("{}", outcome.line);
        }
        return outcome.exitStatus;
    }
    for (const auto& request : requests) {
        if (request.hook != LaunchHooks::Hook::eject) continue;
        Support::SystemClock& clock = Support::SystemClock::shared();
        Support::ThreadScheduler scheduler(clock);
        auto standIns = Platform::StandIns::forMachine(machine, clock, scheduler);
        if (!standIns.ok()) {
            std::fprintf(stdout, "%s\n", formatted("test-eject: the drives cannot be listed: %@", {standIns.error()}).c_str());
            return 1;
        }
        const auto tree = standIns.value().tree;
        const auto snapshot = tree->snapshot();
        const auto drives = DriveKit::Discovery(*tree).allDrives();
        // Asks the tree for a new snapshot at each call, since the one taken above dates from
        // before the eject and cannot show that a drive has gone.
        const auto present = [tree](const std::string& name) { return tree->snapshot().matchingBSDName(name) != nullptr; };
        const auto print = [](const std::string& line) {
            std::fprintf(stdout, "%s\n", line.c_str());
            // Standard output is block-buffered when it is a pipe or a file; flushing lets a
            // reader follow the lines as they come.
            std::fflush(stdout);
        };
        const auto outcome = LaunchHooks::runEject(request, drives, snapshot.conventions(), *standIns.value().arbiter,
                                                   clock, present, print);
        print(outcome.line);
        return outcome.exitStatus;
    }
    for (const auto& request : requests) {
        if (request.hook != LaunchHooks::Hook::selfTest) continue;
        const auto tree = Platform::DeviceTree::forMachine(machine);
        if (!tree.ok()) {
            usbLog().error("{}", formatted("test-selftest: the drives cannot be listed: %@", {tree.error()}));
            return 1;
        }
        const auto drives = DriveKit::Discovery(*tree.value()).allDrives();
        const auto clients = Platform::SMARTClients::forMachine(machine);
        LaunchHooks::SelfTestHookServices services;
        // The pause is passed in as a function, so the hook's waiting goes through the shared
        // system clock.
        services.sleep = [](std::chrono::seconds pause) { Support::SystemClock::shared().sleepFor(pause); };
        services.log = [](const std::string& line) { usbLog().notice("{}", line); };
        // Whether the drives are real and whether this is a test run are passed on to the hook,
        // whereas the remount branch below settles that question itself before it touches a drive.
        return LaunchHooks::runSelfTest(request, drives, *clients, !machine.isSimulated(), Platform::underTests(),
                                        services)
            .exitStatus;
    }
    for (const auto& request : requests) {
        if (request.hook != LaunchHooks::Hook::remount) continue;
        // A test run never hands a drive of the computer it runs on over.
        if (!machine.isSimulated() && Platform::underTests()) {
            usbLog().error("{}", text("test-remount: real drives are not used under tests"));
            return 1;
        }
        Support::SystemClock& clock = Support::SystemClock::shared();
        Support::ThreadScheduler scheduler(clock);
        auto standIns = Platform::StandIns::forMachine(machine, clock, scheduler);
        if (!standIns.ok()) {
            usbLog().error("{}", formatted("test-remount: the drives cannot be listed: %@", {standIns.error()}));
            return 1;
        }
        // Who hands the device over: a simulated machine's script; on this
        // computer nobody is asked for a mount again, the capture's open of
        // the device is the permission.
        const auto accessOrError = accessoryAccessFor(machine, scheduler);
        if (!accessOrError.ok()) {
            usbLog().error("{}", formatted("test-remount: the drives cannot be listed: %@", {accessOrError.error()}));
            return 1;
        }
        const std::shared_ptr<AccessoryAccess> access = accessOrError.value();
        auto checker = DriveKit::Checker::Services::of(standIns.value(), clock);
        // Replaces the checker's own root test, and must come before the services below are built
        // from the checker.
        checker.isRoot = DriveKit::Checker::Services::handOverIsThePermission;
        const USBHealth::Services services{checker, access, true, {}};
        const auto drives = DriveKit::Discovery(*standIns.value().tree).allDrives();
        // Capturing the services by reference is enough here, because they live until this branch
        // returns and the outcome is already in hand by the next line.
        const auto outcome = LaunchHooks::runRemount(request, drives, [&services](const DriveKit::Drive& drive) {
            return USBHealth::mountAgain(drive, drive.bsdName, services);
        });
        if (outcome.exitStatus == 0) usbLog().notice("{}", outcome.line);
        else usbLog().error("{}", outcome.line);
        return outcome.exitStatus;
    }
    // Reached when requests were made but none is of the four kinds above; the caller then goes on
    // as if no hook had been asked for.
    return std::nullopt;
}

} // namespace Pelloran::PelloranAppParts
