#include "Pelloran/programs/app/AppStoreEnvironment.h"

#include "DriveKit/writes/Calendar.h"

#include "Pelloran/rules/writesmodel/AppWrites.h"
#include "Pelloran/rules/writesmodel/WritesHelperClient.h"
#include "Pelloran/rules/scan/ScanDockTile.h"
#include "Pelloran/views/arrival/ArrivalPresenter.h"
#include "Pelloran/views/arrival/AssignPresenter.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/notifications/FreedesktopNotifications.h"
#include "Platform/session/FakeNotificationServer.h"
#include "Platform/session/PrivateBus.h"
#include "Platform/processes/ProgramLocations.h"

#include "Pelloran/state/store/StoreWorld.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace Pelloran;

namespace {

// How many fields an aggregate has: the most initializers it takes.
struct AnyField {
    template <class T>
    operator T() const;
};

template <class T, class... Fields>
constexpr std::size_t fieldCount()
{
    if constexpr (requires { T{Fields{}..., AnyField{}}; }) return fieldCount<T, Fields..., AnyField>();
    else return sizeof...(Fields);
}

// A field added to the environment is a hook the store may call: it is named
// in `hooks()` (or, like the launch's facts, said not to be one there).
static_assert(fieldCount<DriveStoreEnvironment>() == 31,
              "the store's environment has a new field: name it in DriveStoreEnvironment::hooks()");

// The application's pieces the store's environment is made of, over a
// simulated machine, made as the launch makes them.
struct AppParts {
    explicit AppParts(const char* machineFile)
    {
        auto loaded = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines") / machineFile);
        EXPECT_TRUE(loaded.ok());
        machine.emplace(Platform::Machine::simulated(loaded.value()));
    }

    // `notifier`: the one the notes go through (none: the world's recorder).
    AppStoreEnvironment::Parts parts(Notifier* notifier = nullptr)
    {
        return AppStoreEnvironment::Parts{world.clock, world.clock, world.clock, world.queue, world.background,
                                          world.prefs, world.defaults, notifier ? *notifier : world.notifier, writes, writesClient, scanTile,
                                          guide, world.home / "data", {}, {}, {}, mainWindow, trayPanel, dockPolicy,
                                          store};
    }

    StoreWorld::World world;
    std::optional<Platform::Machine> machine;
    AppWrites writes{AppWrites::Services{&world.clock, &world.clock, std::make_shared<const DriveKit::ZonedCalendar>(*DriveKit::ZonedCalendar::named("UTC")),
                                         Platform::programLocationsFor(*machine), [] { return 30; }},
                     std::nullopt, false};
    std::shared_ptr<WritesHelperClient> writesClient =
        std::make_shared<WritesHelperClient>(WritesHelperClient::Options{world.home / "writes.sock", std::nullopt});
    ScanDockTile scanTile{nullptr, &world.clock, false};
    ArrivalPresenter arrival{ArrivalPresenter::Environment{[] { return std::optional<QRect>(); }, {}, {}}};
    AssignPresenter guide{AssignPresenter::Environment{{}, {}, &arrival, {}, {}, nullptr, {}}};
    const MainWindow* mainWindow = nullptr;
    const QWidget* trayPanel = nullptr;
    DockPolicy* dockPolicy = nullptr;
    DriveStore* store = nullptr;
};

} // namespace

// The environment the application makes the store with fills every hook the
// store calls: one left empty is skipped without a word, as the plugged-in
// drive's "checked" notice was.
TEST(AppStoreEnvironment, FillsEveryHookTheStoreCalls)
{
    AppParts app("usb-hand-over.json");
    const auto made = AppStoreEnvironment::make(*app.machine, app.parts());
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made.value().environment.emptyHooks(), std::vector<std::string>{});
    EXPECT_TRUE(made.value().clients);
}

// A plugged-in drive the store tells of is posted as the "checked"
// notification when the user wants it, offering the USB check where the
// store offers it for the drive; otherwise nothing is posted.
TEST(AppStoreEnvironment, APluggedInDriveThatWasCheckedIsNotified)
{
    AppParts app("usb-hand-over.json");
    auto made = AppStoreEnvironment::make(*app.machine, app.parts());
    ASSERT_TRUE(made.ok()) << made.error();
    DriveStore store(made.value().environment, false);
    app.store = &store;
    app.world.refresh(store);
    ASSERT_FALSE(store.allDrives().empty());
    const DriveSummary drive = store.allDrives().back();

    const auto& hook = made.value().environment.driveChecked;
    ASSERT_TRUE(hook);
    hook(drive);
    EXPECT_TRUE(app.world.notifications.delivered().empty()) << "the switch is off by default";

    app.world.prefs.setNotifyChecked(true);
    hook(drive);
    const auto delivered = app.world.notifications.delivered();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered.front().identifier.rfind("checked." + drive.id + ".", 0), 0u) << delivered.front().identifier;
    EXPECT_TRUE(app.world.defaults.hasStoredValue("notified.checked." + drive.id));
}

// On this computer the note goes to the desktop's notification server over
// the session bus, as every other notification does.
TEST(AppStoreEnvironment, TheCheckedNoteReachesTheDesktopsNotificationServer)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    FakeNotificationServer server(bus.address(), {"body"});
    ASSERT_TRUE(server.ready());
    Platform::FreedesktopNotifications desktop(bus.address());
    AppParts app("usb-hand-over.json");
    Notifier notifier(app.world.defaults, desktop, app.world.clock, nullptr, [] { return std::string("n"); });
    auto made = AppStoreEnvironment::make(*app.machine, app.parts(&notifier));
    ASSERT_TRUE(made.ok()) << made.error();
    DriveStore store(made.value().environment, false);
    app.store = &store;
    app.world.refresh(store);
    ASSERT_FALSE(store.allDrives().empty());
    const DriveSummary drive = store.allDrives().back();

    app.world.prefs.setNotifyChecked(true);
    ASSERT_TRUE(made.value().environment.driveChecked);
    made.value().environment.driveChecked(drive);
    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received.front().title.find(drive.name), std::string::npos) << received.front().title;
    EXPECT_TRUE(app.world.defaults.hasStoredValue("notified.checked." + drive.id));
}
