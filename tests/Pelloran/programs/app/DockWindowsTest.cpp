/*
 * Runs a dock policy on real widgets and a recording dock. Window events pass through the watcher
 * to the policy's observer, and work the policy schedules returns through the watcher's
 * main-thread queue. That work runs only when events are processed, so the tests settle before
 * they read the dock.
 */
#include "Pelloran/programs/app/DockWindows.h"

#include "Platform/dock/RecordingDock.h"
#include "Support/Logger.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace Pelloran;
using Platform::ActivationPolicy;

namespace {

// The policy as the application runs it: fed by the real window events of
// real (off-screen) widgets, switching a recording dock.
struct DockWorld {
    // The policy is built on the dock, so the dock comes first. Members are destroyed in reverse,
    // so the watcher drops its queued work before the policy goes.
    Platform::RecordingDock dock{ActivationPolicy::accessory};
    DockPolicy policy{dock, DockWindows::list};
    DockWindows windows;
    Support::ScopedMemoryLog log;

    DockWorld()
    {
        // Both callbacks keep this object's address, so a DockWorld must not be copied or moved.
        policy.install([this](DockPolicy::WindowObserver observer) { windows.subscribe(std::move(observer)); },
                       [this](std::function<void()> work) { windows.toMain(std::move(work)); });
    }
    static void settle()
    {
        for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
    }
};

} // namespace

TEST(DockWindows, TheIconFollowsTheMainWindowOpeningMinimisedAndClosed)
{
    DockWorld world;
    QWidget panel;
    panel.setObjectName(QStringLiteral("menu-bar-panel"));
    panel.show();
    panel.activateWindow();
    DockWorld::settle();
    EXPECT_EQ(world.dock.activationPolicy(), ActivationPolicy::accessory) << "only a main window brings the icon";

    QWidget main;
    main.setObjectName(QStringLiteral("main"));
    main.resize(200, 100);
    main.show();
    main.activateWindow();
    DockWorld::settle();
    EXPECT_EQ(world.dock.activationPolicy(), ActivationPolicy::regular);
    EXPECT_TRUE(world.log.sink().contains("dock icon shown: window open"));

    main.showMinimized();
    DockWorld::settle();
    EXPECT_EQ(world.dock.activationPolicy(), ActivationPolicy::regular) << "a minimised main window still counts";

    main.showNormal();
    DockWorld::settle();
    main.close();
    DockWorld::settle();
    EXPECT_EQ(world.dock.activationPolicy(), ActivationPolicy::accessory);
    EXPECT_TRUE(world.log.sink().contains("dock icon gone: no window, scan or update"));
    panel.close();
}

TEST(DockWindows, WorkScheduledOnTheMainThreadIsDroppedWithTheWatcher)
{
    int ran = 0;
    {
        DockWindows windows;
        windows.toMain([&ran] { ++ran; });
    }
    // Work still queued would run in this pass: below, with the watcher alive, one such pass takes
    // the count from 0 to 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
    DockWindows windows;
    windows.toMain([&ran] { ++ran; });
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
}
