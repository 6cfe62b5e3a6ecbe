/*
 * Checks that work posted to a MainThreadQueue from another thread waits for the Qt event loop,
 * runs on the thread that processes events, and that the store change it makes reaches a slot
 * connected to StoreSignals::changed.
 */
#include "Pelloran/state/storeview/StoreSignals.h"

#include "Support/Clock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <gtest/gtest.h>

#include <thread>

using namespace Pelloran;

TEST(StoreSignals, WorkFromAnyThreadRunsOnTheMainThreadAndViewsHearOfChanges)
{
    MainThreadQueue queue;
    Support::ManualClock clock;
    DriveStore::Environment env;
    env.clock = &clock;
    env.scheduler = &clock;
    env.queue = &queue;
    DriveStore store(env, false);
    StoreSignals storeSignals(store);
    std::vector<int> heard;
    QObject::connect(&storeSignals, &StoreSignals::changed, [&](int field) { heard.push_back(field); });

    std::thread::id ranOn;
    std::thread([&] {
        queue.post([&] {
            ranOn = std::this_thread::get_id();
            store.requestSettings();
        });
    }).join();
    EXPECT_TRUE(heard.empty()) << "nothing runs before the event loop does";
    QElapsedTimer timer;
    // The loop stops at the first signal or after five seconds, so a lost signal fails the checks
    // below instead of hanging the run.
    timer.start();
    while (heard.empty() && timer.elapsed() < 5000) QCoreApplication::processEvents();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(heard, std::vector<int>{static_cast<int>(DriveStore::Field::settingsRequests)});
}
