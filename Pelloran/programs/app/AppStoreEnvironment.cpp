#include "Pelloran/programs/app/AppStoreEnvironment.h"

#include "Pelloran/programs/app/HandOverAccess.h"
#include "Pelloran/programs/app/PelloranAppInternal.h"
#include "Pelloran/rules/benchmark/Footprint.h"
#include "Pelloran/rules/eject/MachineEjector.h"
#include "Pelloran/rules/healthdata/HealthDataTab.h"
#include "Pelloran/rules/writesmodel/AppWrites.h"
#include "Pelloran/rules/writesmodel/WritesHelperClient.h"
#include "Pelloran/state/alerts/NotificationTexts.h"
#include "Pelloran/state/shell/DockPolicy.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/shell/WidgetChannel.h"
#include "Pelloran/state/store/HandOverGuide.h"
#include "Pelloran/state/store/MachineReading.h"
#include "Pelloran/state/store/USBHandOverWiring.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Platform/StandIns.h"
#include "Platform/blockdevice/BlockDevices.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/diskarb/DiskArb.h"

#include <QtWidgets/QWidget>

namespace Pelloran {

using PelloranAppParts::appLog;

Support::Result<AppStoreEnvironment, std::string> AppStoreEnvironment::make(const Platform::Machine& machine,
                                                                             const Parts& parts)
{
    AppStoreEnvironment made;
    DriveStore::Environment& environment = made.environment;
    environment.clock = &parts.clock;
    environment.scheduler = &parts.scheduler;
    environment.queue = &parts.queue;
    environment.background = &parts.background;
    // The machine's stand-ins as one computer: on a simulated machine the
    // device tree follows the disk arbiter, and a USB hand-over makes the
    // drive leave and come back, as on this computer.
    auto standIns = Platform::StandIns::forMachine(machine, parts.clock, parts.scheduler);
    if (!standIns.ok()) appLog().error("USB drives cannot be handed over for health reads: {}", standIns.error());
    // The window runs the USB hand-over of health reads (Check health); the
    // read pass decides at each refresh whether it is offered.
    environment.usbAvailable = standIns.ok();
    auto read = readMachine(environment, machine, parts.clock, standIns.ok() ? standIns.value().tree : nullptr);
    if (!read.ok()) return Support::failure(read.error());
    made.clients = read.value();
    if (standIns.ok()) {
        const auto accessOrError = accessoryAccessFor(machine, parts.waiting);
        if (!accessOrError.ok()) return Support::failure(accessOrError.error());
        wireUSBHandOver(environment, standIns.value(), accessOrError.value(),
                        Platform::BlockDevices::forMachine(machine, parts.clock), parts.clock, parts.programEnding);
    }
    environment.prefs = &parts.prefs;
    environment.defaults = &parts.defaults;
    environment.notifier = &parts.notifier;
    if (standIns.ok()) {
        environment.diskArb = standIns.value().arbiter;
        environment.ejectDisks = machineEjector(standIns.value().arbiter, standIns.value().tree,
                                                standIns.value().openFiles, parts.clock);
    } else if (auto arbiter = Platform::DiskArb::forMachine(machine, parts.clock, parts.scheduler); arbiter.ok()) {
        environment.diskArb = arbiter.value();
    } else {
        appLog().error("disk events cannot be watched, the drive list follows the timer only: {}", arbiter.error());
    }
    environment.readingsFile = parts.dataFolder / "readings.json";
    environment.benchWrites = &Footprint::benchWrites;
    // The store samples live speeds only while the main window can be seen, as its on-screen root reports.
    environment.windowVisible = [&mainWindow = parts.mainWindow, &trayPanel = parts.trayPanel] {
        return (mainWindow && mainWindow->onScreen()) || (trayPanel && trayPanel->isVisible());
    };
    environment.launch = parts.facts;
    environment.arguments = parts.arguments;
    // The desktop widgets read the files the store publishes: each publication tells them.
    environment.reloadWidgetTimelines = [] { WidgetChannel::reloadAllTimelines(); };

    // The per-app writes record: every 30 s the writes service's snapshot of
    // every process, asked away from the main thread, with the bytes-written
    // counter of the disk that holds the system.
    environment.startWritesSampling = [&writes = parts.writes, writesClient = parts.writesClient,
                                       &background = parts.background, &queue = parts.queue, &store = parts.store,
                                       blocks = environment.blockStatistics] {
        writes.start(
            [writesClient, &background, &queue](AppWrites::SnapshotReply reply) {
                background.run([writesClient, &queue, reply = std::move(reply)] {
                    auto processes = writesClient->snapshot();
                    queue.post([reply, processes = std::move(processes)]() mutable { reply(std::move(processes)); });
                });
            },
            [&store, blocks]() -> std::optional<std::uint64_t> {
                if (!store || !blocks) return std::nullopt;
                const auto internal = store->internalDrive();
                if (!internal || internal->bsdName.empty()) return std::nullopt;
                const auto counters = blocks->counters(internal->bsdName);
                if (!counters) return std::nullopt;
                return counters->bytesWritten;
            });
    };
    environment.saveWrites = [&writes = parts.writes, &clock = parts.clock, &prefs = parts.prefs] {
        writes.save(clock.now(), static_cast<int>(prefs.keepDays()));
    };
    // A plugged-in drive that was checked (read at its arrival, or by the
    // automatic USB read that followed it) is told as a notification too,
    // when the user wants that; the note offers the USB check where the
    // store offers it for the drive.
    environment.driveChecked = [&notifier = parts.notifier, &prefs = parts.prefs,
                                &store = parts.store](const DriveSummary& drive) {
        const bool offersUSBCheck = store && drive.offersUSBCheck(store->usbHandOverOffered(drive));
        NotificationTexts::driveChecked(notifier, prefs, NotificationTexts::factsOf(drive, drive.id), offersUSBCheck);
    };
    // On a simulated Mac the guide leads to its accessory menu; on this
    // computer Pelloran's own confirmation takes the guide's place.
    if (machine.isSimulated()) environment.guide = &parts.guide;
    // A running scan shows on the launcher entry and keeps the application
    // shown through the dock policy.
    environment.scanSession.scheduler = &parts.scheduler;
    environment.scanSession.tile = &parts.scanTile;
    environment.scanSession.scanRunningChanged = [&policy = parts.dockPolicy](bool running) {
        if (!policy) return;
        policy->setScanRunning(running);
        policy->update();
    };
    environment.scanSession.showTestsTab = [&defaults = parts.defaults] {
        defaults.set(std::string(healthDataTabKey), std::string("tests"));
    };
    return made;
}

} // namespace Pelloran
