/*
 * Tests when the application shows its Dock icon, using a recording dock and a window list the
 * test edits. DockPolicy reads the list afresh on each update, adds the scan and update-offer
 * flags, and picks the regular policy if one of these facts holds and the accessory policy if none
 * does. Only a change of policy is logged, with its reasons. Installed, the policy turns window
 * events into updates queued for the main thread; under tests it hides the windows and shows no
 * icon.
 */
#include "Pelloran/state/shell/DockPolicy.h"

#include "Platform/dock/RecordingDock.h"
#include "Support/Logger.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using Platform::ActivationPolicy;
using Window = DockPolicy::Window;

namespace {

// The policy holds a callback into `windows`, so a test edits the list and calls update to see the
// effect. The dock starts without an icon. In each Window the two flags are visible and
// miniaturised, in that order.
struct DockFixture {
    Platform::RecordingDock dock{ActivationPolicy::accessory};
    std::vector<Window> windows;
    DockPolicy policy{dock, [this] { return windows; }};
    Support::ScopedMemoryLog log;
    int mainWindow = 0; // its address is the window's identity
};

} // namespace

TEST(DockPolicy, TheIconFollowsWindowsScansAndUpdateOffers)
{
    DockFixture fixture;
    fixture.windows = {{"main", true, false, &fixture.mainWindow}, {"", true, false, nullptr}};
    fixture.policy.update();
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(fixture.dock.activations(), 1);
    EXPECT_TRUE(fixture.log.sink().contains("dock icon shown: window open"));

    fixture.policy.update();
    // The policy compares before it acts: an unchanged state neither sets the dock again nor logs
    // another line.
    EXPECT_EQ(fixture.dock.policyChanges().size(), 1u) << "a second update changes nothing";
    EXPECT_EQ(fixture.log.sink().records().size(), 1u);

    // Minimised, the main window still counts.
    fixture.windows[0].isVisible = false;
    fixture.windows[0].isMiniaturized = true;
    fixture.policy.update();
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::regular);

    // Closing it while a scan runs keeps the icon without bringing the application forward.
    fixture.policy.setScanRunning(true);
    // The argument names the window that is closing. It is still listed but left out of the count,
    // so the scan alone keeps the icon here.
    fixture.policy.update(&fixture.mainWindow);
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::regular);

    // The window is gone, and so is the scan.
    fixture.windows.erase(fixture.windows.begin());
    fixture.policy.setScanRunning(false);
    fixture.policy.update();
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::accessory);
    EXPECT_TRUE(fixture.log.sink().contains("dock icon gone: no window, scan or update"));

    // An update offer with no window shows the icon but does not activate.
    const int activations = fixture.dock.activations();
    fixture.policy.setUpdateShown(true);
    fixture.policy.update();
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(fixture.dock.activations(), activations);
    EXPECT_TRUE(fixture.log.sink().contains("dock icon shown: update shown"));
}

TEST(DockPolicy, ClosingTheLastMainWindowTakesTheIconAway)
{
    DockFixture fixture;
    // Starts with the icon shown, so that taking it away is a change and gets logged.
    fixture.dock.setActivationPolicy(ActivationPolicy::regular);
    // The settings sheet stays open and visible, yet the icon goes: only windows counted as main
    // windows hold it.
    fixture.windows = {{"main", true, false, &fixture.mainWindow}, {"settings-sheet", true, false, nullptr}};
    fixture.policy.update(&fixture.mainWindow);
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::accessory);
    EXPECT_EQ(fixture.dock.activations(), 0);
    EXPECT_TRUE(fixture.log.sink().contains("dock icon gone: no window, scan or update"));

    // The scan demo's window counts as a main window.
    fixture.windows = {{"main-demo-scan", true, false, nullptr}};
    fixture.policy.setScanRunning(true);
    fixture.policy.update();
    EXPECT_TRUE(fixture.log.sink().contains("dock icon shown: window open, scan running"));
}

TEST(DockPolicy, OpeningAWindowShowsTheIconFirst)
{
    DockFixture fixture;
    // The window list is still empty here, so the icon comes from the call itself and not from a
    // counted window.
    fixture.policy.windowWillOpen();
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(fixture.dock.activations(), 1);
    EXPECT_TRUE(fixture.log.sink().contains("dock icon shown: a window is opening"));

    // Emptied so that the check below sees only what the second call logs.
    fixture.log.sink().clear();
    fixture.policy.windowWillOpen();
    EXPECT_EQ(fixture.dock.activations(), 2) << "always brought forward";
    EXPECT_TRUE(fixture.log.sink().records().empty()) << "nothing to log while the icon is shown";
}

TEST(DockPolicy, ReasonsNameTheTrueFactsInOrder)
{
    EXPECT_EQ(DockPolicy::reasons(true, true, true), "window open, scan running, update shown");
    EXPECT_EQ(DockPolicy::reasons(false, true, false), "scan running");
    EXPECT_EQ(DockPolicy::reasons(true, false, true), "window open, update shown");
    // With no true fact there is no text at all, which is the case where the icon goes.
    EXPECT_FALSE(DockPolicy::reasons(false, false, false));
}

TEST(DockPolicy, InstalledItFollowsWindowEventsOnTheMainThread)
{
    DockFixture fixture;
    std::vector<DockPolicy::WindowObserver> observers;
    std::vector<std::function<void()>> pending;
    // Keeps the observer so that the test can send window events by hand.
    const auto subscribe = [&observers](DockPolicy::WindowObserver observer) { observers.push_back(std::move(observer)); };
    // Stands in for the main thread: work is stored and runs only in runPending.
    const auto toMain = [&pending](std::function<void()> work) { pending.push_back(std::move(work)); };
    const auto runPending = [&pending] {
        // The list is moved out before it runs, so work queued meanwhile waits for the next call
        // and does not disturb the loop.
        auto work = std::move(pending);
        pending.clear();
        for (auto& item : work) item();
    };

    fixture.policy.install(subscribe, toMain);
    fixture.policy.install(subscribe, toMain);
    ASSERT_EQ(observers.size(), 1u) << "a second install registers nothing more";
    EXPECT_TRUE(pending.empty()) << "outside tests nothing is scheduled before a window event";

    fixture.windows = {{"main", true, false, &fixture.mainWindow}};
    // The window is already in the list, but the event only queues an update.
    observers[0](DockPolicy::WindowEvent::becameKey, &fixture.mainWindow);
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::accessory) << "the update waits for the main thread";
    runPending();
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::regular);

    // The window that is closing is still listed when the event comes; it no longer counts.
    observers[0](DockPolicy::WindowEvent::willClose, &fixture.mainWindow);
    runPending();
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::accessory);
    EXPECT_TRUE(fixture.log.sink().contains("dock icon gone: no window, scan or update"));

    // Any other event names no closing window: a minimised main window brings the icon back.
    fixture.windows = {{"main", false, true, &fixture.mainWindow}};
    // The window is not visible, only miniaturised, and the event is not a closing one, so the
    // window counts.
    observers[0](DockPolicy::WindowEvent::miniaturized, &fixture.mainWindow);
    runPending();
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::regular);
}

TEST(DockPolicy, UnderTestsMainWindowsAreHiddenAndNoIconShown)
{
    // Starts with the icon shown, so the test can see it taken away although a main window is
    // open.
    Platform::RecordingDock dock{ActivationPolicy::regular};
    const std::vector<Window> windows{{"main", true, false, nullptr}};
    int orderedOut = 0;
    // The third argument marks a run under tests; the last is the hook that hides the main
    // windows.
    DockPolicy policy{dock, [&windows] { return windows; }, true, [&orderedOut] { ++orderedOut; }};
    Support::ScopedMemoryLog log;
    std::vector<std::function<void()>> pending;
    // No way to subscribe is given: under tests the one update queued here does the work, without
    // any window event.
    policy.install({}, [&pending](std::function<void()> work) { pending.push_back(std::move(work)); });
    ASSERT_EQ(pending.size(), 1u) << "under tests an update is scheduled at install";
    pending[0]();
    EXPECT_EQ(orderedOut, 1);
    EXPECT_EQ(dock.activationPolicy(), ActivationPolicy::accessory) << "no icon, though a main window is open";
    EXPECT_EQ(dock.activations(), 0);
    // The change of policy under tests is made without a log line.
    EXPECT_TRUE(log.sink().records().empty());
}
