/*
 * Checks when the dock icon appears and goes away, and when the application is brought forward. A
 * policy runs against a recording dock, a window list the test edits by hand and an in-memory log.
 * The tests change the list or a flag, call the policy, then read the dock's state, its activation
 * count and the log. A changed flag is followed by update() before anything is checked, and the
 * steps of a test build on each other, so their order matters.
 */
#include "Pelloran/shell/DockPolicy.h"

#include "Platform/dock/RecordingDock.h"
#include "Support/Logger.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using Platform::ActivationPolicy;
using Window = DockPolicy::Window;

namespace {

// The policy reads the windows through a lambda that captures this, so a copy of the fixture would
// still read the first one's list. The dock and the list stand before the policy because members
// are built in that order.
struct Fixture {
    Platform::RecordingDock dock{ActivationPolicy::accessory};
    std::vector<Window> windows;
    DockPolicy policy{dock, [this] { return windows; }};
    Support::ScopedMemoryLog log;
    int mainWindow = 0; // its address is the window's identity
};

} // namespace

TEST(DockPolicy, TheIconFollowsWindowsScansAndUpdateOffers)
{
    Fixture fixture;
    // The nameless window does not count: it is still listed as visible when the main window is
    // erased below, and the icon goes all the same.
    fixture.windows = {{"main", true, false, &fixture.mainWindow}, {"", true, false, nullptr}};
    fixture.policy.update();
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(fixture.dock.activations(), 1);
    EXPECT_TRUE(fixture.log.sink().contains("dock icon shown: window open"));

    fixture.policy.update();
    EXPECT_EQ(fixture.dock.policyChanges().size(), 1u) << "a second update changes nothing";
    EXPECT_EQ(fixture.log.sink().records().size(), 1u);

    // Minimised, the main window still counts.
    fixture.windows[0].isVisible = false;
    fixture.windows[0].isMiniaturized = true;
    fixture.policy.update();
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::regular);

    // Closing it while a scan runs keeps the icon without bringing the application forward.
    fixture.policy.setScanRunning(true);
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
    // The activation count was read just before, so the check below holds whatever the earlier
    // steps added.
    fixture.policy.setUpdateShown(true);
    fixture.policy.update();
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(fixture.dock.activations(), activations);
    EXPECT_TRUE(fixture.log.sink().contains("dock icon shown: update shown"));
}

TEST(DockPolicy, ClosingTheLastMainWindowTakesTheIconAway)
{
    Fixture fixture;
    fixture.dock.setActivationPolicy(ActivationPolicy::regular);
    fixture.windows = {{"main", true, false, &fixture.mainWindow}, {"settings-sheet", true, false, nullptr}};
    // The main window is still listed as visible. Its address makes the policy leave it out, and
    // the settings sheet alone does not keep the icon.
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
    Fixture fixture;
    // The window list is empty, so the icon comes from this call and not from a listed window.
    fixture.policy.windowWillOpen();
    EXPECT_EQ(fixture.dock.activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(fixture.dock.activations(), 1);
    EXPECT_TRUE(fixture.log.sink().contains("dock icon shown: a window is opening"));

    // Without clearing, the record of the first call would fail the last check.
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
    // With no fact true there is no text, which callers can test for.
    EXPECT_FALSE(DockPolicy::reasons(false, false, false));
}
