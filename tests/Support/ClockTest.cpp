/*
 * Checks the clocks and the scheduler that timed code runs on. ManualClock moves only when told to
 * and runs due tasks during that call, so its tests can compare exact times. ThreadScheduler and
 * SystemClock use real threads and real time, so their tests wait with generous limits and compare
 * with lower bounds. Both clocks offer the same waitFor, which is entered and left with the
 * caller's lock held.
 */
#include "Support/Clock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace Support;
using namespace std::chrono_literals;

TEST(ManualClock, RunsDueTasksInOrderWithUptimeAtTheirDueTime)
{
    ManualClock clock;
    const auto start = clock.uptime();
    std::vector<std::pair<std::string, Duration>> ran;
    // Scheduled first but due last: order follows the due time, and the two tasks due at 0.7 s
    // keep the order they were scheduled in.
    clock.schedule(3s, [&] { ran.emplace_back("3 s", clock.uptime() - start); });
    clock.schedule(700ms, [&] { ran.emplace_back("0.7 s", clock.uptime() - start); });
    clock.schedule(700ms, [&] { ran.emplace_back("0.7 s second", clock.uptime() - start); });
    clock.schedule(900s, [&] { ran.emplace_back("900 s", clock.uptime() - start); });

    // A task due exactly at the end of the advance still runs; the one at 900 s stays pending.
    clock.advance(3s);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0], std::make_pair(std::string("0.7 s"), Duration(700ms)));
    EXPECT_EQ(ran[1].first, "0.7 s second");
    EXPECT_EQ(ran[2], std::make_pair(std::string("3 s"), Duration(3s)));
    EXPECT_EQ(clock.pendingTasks(), 1u);
}

TEST(ManualClock, CancelledTasksNeverRunAndTasksMayScheduleMore)
{
    ManualClock clock;
    int runs = 0;
    const auto id = clock.schedule(1s, [&] { ++runs; });
    EXPECT_TRUE(clock.cancel(id));
    // The task is already gone, so a second cancel reports false.
    EXPECT_FALSE(clock.cancel(id));
    // A repeating task: each run schedules the next, all within one advance.
    std::function<void()> tick = [&] {
        ++runs;
        clock.schedule(30s, tick);
    };
    clock.schedule(30s, tick);
    // Runs fall at 30, 60 and 90 s; the next, at 120 s, lies beyond the 95 s. The cancelled task
    // would have made it four.
    clock.advance(95s);
    EXPECT_EQ(runs, 3);
}

TEST(ManualClock, WallClockStepsDoNotMoveUptime)
{
    ManualClock clock(dateFromUnixSeconds(1'765'000'000));
    const auto before = clock.uptime();
    // Sets the date back by 65,000,000 s, which uptime must not follow.
    clock.setNow(dateFromUnixSeconds(1'700'000'000));
    EXPECT_EQ(clock.uptime(), before);
    EXPECT_EQ(clock.now(), dateFromUnixSeconds(1'700'000'000));
    // A sleep, unlike a set date, moves both the date and uptime.
    clock.sleepFor(2s);
    EXPECT_EQ(clock.now(), dateFromUnixSeconds(1'700'000'002));
    EXPECT_EQ(clock.uptime() - before, Duration(2s));
}

// A wait on the manual clock moves time on only as far as the task that
// answers it, or to its limit when none does.
TEST(ManualClock, AWaitRunsWhatFallsDueUntilTheAnswerOrItsLimit)
{
    ManualClock clock;
    const auto start = clock.uptime();
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    std::vector<std::string> ran;
    clock.schedule(1s, [&] { ran.push_back("1 s"); });
    clock.schedule(2500ms, [&] {
        {
            // The task takes the mutex the waiter holds, so waitFor has to let go of it while
            // tasks run, or this would deadlock.
            std::lock_guard answering(mutex);
            answered = true;
        }
        changed.notify_all();
        ran.push_back("answer");
    });
    clock.schedule(3s, [&] { ran.push_back("3 s"); });
    clock.schedule(10s, [&] { ran.push_back("10 s"); });
    const auto isAnswered = [&] { return answered; };

    std::unique_lock lock(mutex);
    EXPECT_TRUE(clock.waitFor(lock, changed, 30s, isAnswered));
    EXPECT_TRUE(lock.owns_lock());
    // The wait stops at the answer, 2.5 s in, so the task due at 3 s has not run yet.
    EXPECT_EQ(clock.uptime() - start, Duration(2500ms));
    EXPECT_EQ(ran, (std::vector<std::string>{"1 s", "answer"}));

    EXPECT_TRUE(clock.waitFor(lock, changed, 30s, isAnswered)) << "answered already";
    EXPECT_EQ(clock.uptime() - start, Duration(2500ms)) << "no time passes";

    answered = false;
    // Starts at 2.5 s, so its limit falls at 3 s, just when the next task is due.
    EXPECT_FALSE(clock.waitFor(lock, changed, 500ms, isAnswered));
    EXPECT_TRUE(lock.owns_lock());
    EXPECT_EQ(clock.uptime() - start, Duration(3s));
    EXPECT_EQ(ran, (std::vector<std::string>{"1 s", "answer", "3 s"})) << "a task due at the limit runs, a later one waits";
    EXPECT_EQ(clock.pendingTasks(), 1u);
}

TEST(ThreadScheduler, RunsTasksOnItsWorkerAndCancelsPendingOnes)
{
    ThreadScheduler scheduler;
    std::promise<std::thread::id> ran;
    auto done = ran.get_future();
    scheduler.schedule(0s, [&] { ran.set_value(std::this_thread::get_id()); });
    // An hour away, so it is surely still pending when it is cancelled below.
    const auto never = scheduler.schedule(1h, [] { ADD_FAILURE() << "a cancelled task ran"; });
    // The limit turns a task that never runs into a failure instead of a test that hangs.
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    EXPECT_NE(done.get(), std::this_thread::get_id());
    EXPECT_TRUE(scheduler.cancel(never));
}

TEST(SystemClock, UptimeIsMonotonic)
{
    auto& clock = SystemClock::shared();
    const auto first = clock.uptime();
    const auto second = clock.uptime();
    EXPECT_GE(second, first);
    EXPECT_GT(first, Duration::zero());
}

TEST(SystemClock, AWaitEndsWhenAnotherThreadAnswersOrAtItsLimit)
{
    auto& clock = SystemClock::shared();
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    // Locked before the thread starts, so the answer cannot come ahead of the wait.
    std::unique_lock lock(mutex);
    // The answer can be given only once the wait has let go of the mutex.
    std::thread answerer([&] {
        {
            std::lock_guard answering(mutex);
            answered = true;
        }
        changed.notify_all();
    });
    EXPECT_TRUE(clock.waitFor(lock, changed, 1h, [&] { return answered; }));
    EXPECT_TRUE(lock.owns_lock());
    lock.unlock();
    // Joined before the condition variable goes out of scope, since the thread may still be inside
    // notify_all.
    answerer.join();

    lock.lock();
    const auto before = clock.uptime();
    // Nothing notifies and the condition stays false, so the time limit alone can end this wait.
    EXPECT_FALSE(clock.waitFor(lock, changed, 20ms, [] { return false; }));
    EXPECT_GE(clock.uptime() - before, Duration(20ms));
}
