#include "Pelloran/programs/app/AppPages.h"
#include "Pelloran/programs/app/StoreWindowModel.h"
#include "Pelloran/state/actions/DriveActions.h"
#include "Pelloran/state/actions/EjectAwareLine.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/menubar/DriveRow.h"
#include "Pelloran/views/overview/OverviewModel.h"
#include "Pelloran/views/scanviews/SurfaceScanCard.h"
#include "Pelloran/views/window/Sidebar.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"

#include "Pelloran/state/store/StoreWorld.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

const std::string awaySentence = "The drive didn't come back after the check. Unplug it and plug it back in.";

// A USB drive the person approved, with the hand-over on offer, read over
// USB: the check kept its report, but the drive was not back when the wait
// ended, so the read lists it from that report with nothing mounted. Or the
// same drive back and listed as ever (`back`).
struct AwayWorld {
    World world;
    std::unique_ptr<DriveStore> store;
    DriveSummary vault = usbDrive("Vault", "0x1058-4000", Tier::failing);

    explicit AwayWorld(bool back)
    {
        vault.bsdName = "disk11";
        vault.hasVolumes = true;
        vault.mountPoint = "/Volumes/Vault";
        world.attached = {vault};
        world.usbAccess = true;
        auto env = world.environment();
        env.usbAvailable = true;
        env.ejectDisks = [](const EjectRequest&) { return Ejector::Outcome{}; };
        env.findDrive = [](const std::string& name) -> std::optional<DriveKit::Drive> {
            DriveKit::Drive drive;
            drive.bsdName = name;
            return drive;
        };
        env.checkOverUSB = [back](const DriveKit::Drive&, const std::string&, bool, bool, std::function<void(USBStep)>,
                                  std::stop_token, std::function<void(const DriveKit::HealthReport&)>) {
            const DriveKit::HealthReport report(DriveKit::Drive{}, "ATA SMART over USB", "WDC", std::nullopt,
                                                std::nullopt, false, std::nullopt, 32, 30000, std::nullopt, {}, {});
            return USBHealth::Outcome{report, back};
        };
        env.scanOverUSB = [](const DriveKit::Drive&, const std::string&, bool, bool, DriveKit::SurfaceScan::Mode,
                             std::function<void(USBStep)>, std::function<void(const DriveKit::SurfaceScan::Result&)>,
                             std::stop_token) {
            return USBHealth::ScanOutcome{Support::failure(USBHealth::Error(USBHealth::Failure::of(
                                              USBHealth::Failure::Kind::cancelled))),
                                          true};
        };
        env.mountAgainOverUSB = [](const DriveKit::Drive&, const std::string&, bool) { return true; };
        store = std::make_unique<DriveStore>(env, false);
        world.refresh(*store);
        EXPECT_TRUE(store->startUSBRead(vault, false));
        // Back or not, the drive is listed with nothing of it mounted.
        vault.mountPoint.reset();
        world.attached = {vault};
        if (!back) world.staleReports = {*vault.usbKey};
        world.settle();
        world.refresh(*store);
        EXPECT_EQ(store->isAway(vault), !back);
        EXPECT_TRUE(store->usbApprovals().approved.count(*vault.usbSignature) > 0) << "approved by its check";
    }
};

// Every place that offers something done to a drive, for one that is away and
// for the same drive back: the overview's actions and their status line, the
// benchmark, the sidebar's menu, the tray row's buttons and line, and the
// surface scan. Away, nothing that needs the drive is offered, and each line
// says what the plug-in card says.
TEST(AwayDrive, EveryPlaceThatOffersDriveActionsOffersNoneAndSaysToPlugItInAgain)
{
    struct Case {
        bool back;
        std::vector<DriveActions::Action> actions;
        std::optional<std::string> status;
        bool benchmark;
        std::vector<Sidebar::MenuItem::Action> menu;
        bool trayActions;
        EjectAwareLine::Line::Kind trayLine;
        bool scans;
    };
    using Action = DriveActions::Action;
    using Menu = Sidebar::MenuItem::Action;
    const std::vector<Case> cases{
        {false, {}, awaySentence, false, {}, false, EjectAwareLine::Line::Kind::away, false},
        {true,
         {Action::check, Action::mountAgain},
         "Not mounted. Safe to unplug. Still need it? Mount it again.",
         true,
         {Menu::mountAgain, Menu::usbCheck, Menu::checkNow},
         true,
         EjectAwareLine::Line::Kind::notMounted,
         true},
    };
    for (const auto& c : cases) {
        const std::string where = c.back ? "back" : "away";
        AwayWorld away(c.back);
        DriveStore& store = *away.store;
        const DriveSummary& drive = away.vault;

        // The overview's actions and the line under them.
        const auto inputs = DriveActions::inputs(store, drive);
        std::vector<Action> offered;
        for (const auto& button : DriveActions::buttons(inputs)) offered.push_back(button.action);
        EXPECT_EQ(offered, c.actions) << where;
        const auto status = DriveActions::status(inputs);
        EXPECT_EQ(status ? std::optional(status->text) : std::nullopt, c.status) << where;
        EXPECT_TRUE(DriveActions::hasContent(inputs)) << where << ": the hero shows the line";
        EXPECT_EQ(store.canMountAgain(drive), c.back) << where;

        // The activity card's Benchmark….
        const auto overview = overviewInput(store, away.world.prefs, drive, away.world.clock.now());
        const auto idle = BenchmarkModel::Phase::idle();
        EXPECT_EQ(activityBenchmark(&idle, true, std::nullopt, overview.away).buttonEnabled, c.benchmark) << where;

        // The sidebar's menu.
        StoreWindowModel model(store);
        WindowMetrics metrics;
        WindowChrome chrome{metrics, WindowChrome::Environment{[](const QWidget&) { return QRect(0, 0, 1920, 1080); },
                                                               [] { return true; }}};
        Sidebar sidebar(model, ColorScheme::dark, 46, chrome);
        std::vector<Menu> menu;
        for (const auto& item : sidebar.menuItems(drive)) menu.push_back(item.action);
        EXPECT_EQ(menu, c.menu) << where;

        // The tray row: its buttons, shown over it on hover, and its line.
        DriveRow::Hooks hooks;
        hooks.canMountAgain = [&store](const DriveSummary& d) { return store.canMountAgain(d); };
        hooks.mountAgain = [&store](const DriveSummary& d) { store.mountAgain(d); };
        DriveRow row(store, drive, ColorScheme::dark, [] {}, hooks, true);
        EXPECT_EQ(row.showsActions(), c.trayActions) << where;
        EXPECT_EQ(row.actions()->state().offersAny(), c.trayActions) << where;
        const auto line = EjectAwareLine::line(store, drive);
        EXPECT_EQ(line.kind, c.trayLine) << where;
        if (!c.back) {
            EXPECT_EQ(EjectAwareLine::content(line, "").text, "Didn't come back · unplug and replug");
        }

        // The surface scan on Health data's Diagnostics.
        SurfaceScanCard card(store, drive, ColorScheme::dark);
        EXPECT_EQ(card.quickButton()->isEnabled(), c.scans) << where;
        EXPECT_EQ(card.fullButton()->isEnabled(), c.scans) << where;
    }
}

} // namespace
