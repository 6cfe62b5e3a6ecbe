/*
 * Checks when a DriveStore reads its drives: after device events, at start, at the polling
 * interval and on a background thread. Time is the World's clock, so waits of minutes pass at once
 * and exact moments can be compared. Work runs in one of three ways: inline through AtOnce, held
 * by the World until the test settles it, or on real threads through ThreadBackgroundWork. An
 * event is first debounced, then a refresh is issued, its read runs as background work, and the
 * result is applied through the store's queue; refreshOrder shows how far that has come.
 */
#include "Pelloran/state/store/DiskWatch.h"
#include "StoreWorld.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

// Everything at once on the calling thread: a read runs when it is asked
// for, at the clock's time, and its result is applied right away.
struct AtOnce final : StoreQueue, BackgroundWork {
    void post(std::function<void()> work) override { work(); }
    void run(std::function<void()> job) override { job(); }
};

struct CountingWorld : World {
    // Serves as both queue and background work, so a read has been applied by the time advance
    // returns and no settle is needed.
    AtOnce atOnce;
    std::vector<double> readTimes; // uptime seconds at which each read ran
    void run(double seconds) { advance(seconds); }
};

double uptimeSeconds(const Support::Clock& clock) { return std::chrono::duration<double>(clock.uptime()).count(); }

std::unique_ptr<DriveStore> countingStore(CountingWorld& world)
{
    auto env = world.environment();
    env.queue = &world.atOnce;
    env.background = &world.atOnce;
    // The reader keeps a reference to the world, which therefore has to outlive the returned
    // store.
    env.readDrives = [&world](const USBReports&, bool, const DriveReadPass::Options&) {
        world.readTimes.push_back(uptimeSeconds(world.clock));
        return DriveReading{world.attached, {}};
    };
    return std::make_unique<DriveStore>(env, false);
}

std::vector<double> relative(const std::vector<double>& times, double start)
{
    std::vector<double> result;
    for (double t : times) result.push_back(std::round((t - start) * 100) / 100);
    return result;
}

} // namespace

TEST(DebouncedRefresh, EventBurstsBecomeTwoRefreshes)
{
    struct Case {
        const char* name;
        std::vector<double> events; // seconds after the start
        std::vector<double> refreshes;
    };
    // A refresh comes 0.7 s after the last event and its follow-up 3 s later, so one event at 0
    // gives 0.7 and 3.7. In the last row the follow-up due at 3.7 is dropped by the event at 2,
    // which brings its own pair: 2.7 and 5.7.
    const std::vector<Case> cases{
        {"one event", {0}, {0.7, 3.7}},
        {"events 0.5 s apart for 5 s", {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5}, {5.7, 8.7}},
        {"an event in the 3 s wait drops the follow-up", {0, 2}, {0.7, 2.7, 5.7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingWorld world;
        auto store = countingStore(world);
        const double start = uptimeSeconds(world.clock);
        double now = 0;
        for (double event : c.events) {
            // Moves only by the gap since the previous event, so a refresh that falls due between
            // two events runs at its own time.
            world.run(event - now);
            now = event;
            store->scheduleRefresh();
        }
        // Long enough for the follow-up and for any surplus refresh to show up in the list.
        world.run(20);
        EXPECT_EQ(relative(world.readTimes, start), c.refreshes);
    }
}

TEST(DebouncedRefresh, AnEventDuringARefreshSkipsItsFollowUp)
{
    World world;
    auto store = world.make();
    store->scheduleRefresh();
    world.advance(0.7); // the first refresh starts; its read is held
    ASSERT_EQ(world.background.waiting(), 1U);
    store->scheduleRefresh();
    world.settle(); // the running refresh still applies
    EXPECT_EQ(store->refreshOrder(), (RefreshOrder{1, 1}));
    world.advance(0.7);
    world.settle();
    EXPECT_EQ(store->refreshOrder().applied, 2);
    // The second refresh ran at 1.4 s, so its follow-up is due at 4.4 s. The first one's would
    // have been due at 3.7 s and would have pushed the count past 3.
    world.advance(3.0);
    world.settle();
    EXPECT_EQ(store->refreshOrder().applied, 3);
    world.advance(30);
    world.settle();
    EXPECT_EQ(store->refreshOrder().applied, 3) << "the first task's follow-up never ran";
}

namespace {

// An arbiter that hands its watcher to the test, which plays events on threads of its own.
class ScriptedArbiter final : public Platform::DiskArb {
public:
    // Ends the watch when destroyed. It takes the mutex that play holds during an event, so
    // destruction waits for a running event and no event reaches the callbacks afterwards. An
    // event must not destroy the registration itself, as the mutex is not recursive. The arbiter
    // has to outlive this object.
    struct Held final : Registration {
        ScriptedArbiter* owner;
        explicit Held(ScriptedArbiter* o) : owner(o) {}
        ~Held() override
        {
            std::lock_guard lock(owner->mutex);
            owner->callbacks.reset();
        }
    };
    Support::Result<RequestID, StartFailure> unmountWhole(std::string_view, Completion) override
    {
        return Support::failure(StartFailure{});
    }
    Support::Result<RequestID, StartFailure> mountWhole(std::string_view, Completion) override
    {
        return Support::failure(StartFailure{});
    }
    void cancel(RequestID) override {}
    Support::Result<std::unique_ptr<Registration>, std::string> watch(Callbacks given) override
    {
        std::lock_guard lock(mutex);
        callbacks = std::move(given);
        return std::unique_ptr<Registration>(std::make_unique<Held>(this));
    }
    // Joins its thread before returning: the event is over by then, but it ran away from the
    // store's thread. Once the watch has ended it does nothing.
    template <typename F>
    void play(F&& event)
    {
        std::thread([&] {
            std::lock_guard lock(mutex);
            if (callbacks) event(*callbacks);
        }).join();
    }
    std::mutex mutex;
    std::optional<Callbacks> callbacks;
};

} // namespace

TEST(DiskWatching, WholeDisksAndMountsRestartTheDebounce)
{
    struct Case {
        const char* name;
        std::function<void(Platform::DiskArb::Callbacks&)> event;
        bool restarts;
    };
    // A partition row carries false as the whole-disk flag and is ignored, although mounting a
    // volume on that same partition counts.
    const std::vector<Case> cases{
        {"a whole disk appears", [](auto& c) { c.diskAppeared({"disk4", true}); }, true},
        {"a whole disk disappears", [](auto& c) { c.diskDisappeared({"disk4", true}); }, true},
        {"a partition appears", [](auto& c) { c.diskAppeared({"disk4s1", false}); }, false},
        {"a volume is mounted", [](auto& c) { c.mounted({"disk4s1", "/Volumes/Stick"}); }, true},
        {"a volume is unmounted", [](auto& c) { c.unmounted({"disk4s1", "/Volumes/Stick"}); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        auto arbiter = std::make_shared<ScriptedArbiter>();
        auto env = world.environment();
        env.diskArb = arbiter;
        DriveStore store(env, false);
        store.start();
        // Finishes the refresh that start asks for, so a pending one seen later can only come from
        // the played event.
        world.settle();
        ASSERT_TRUE(store.watchingDisks());
        const auto applied = store.refreshOrder().applied;
        arbiter->play(c.event);
        EXPECT_FALSE(store.refreshPending()) << "nothing happens off the store's thread";
        // Brings the event over to the store's thread, where the debounce is started.
        world.queue.drain();
        EXPECT_EQ(store.refreshPending(), c.restarts);
        world.advance(0.7);
        world.settle();
        EXPECT_EQ(store.refreshOrder().applied, applied + (c.restarts ? 1 : 0));
    }
}

TEST(StoreLoops, StartActsOnceAndThePollerFollowsCheckMinutes)
{
    struct Case {
        std::int64_t checkMinutes;
        double interval;
    };
    // The interval is the setting in minutes times 60, with one minute as the least: 10 gives 600
    // s, while 0 and -3 both give 60 s.
    for (const auto& c : std::vector<Case>{{10, 600}, {0, 60}, {-3, 60}, {30, 1800}}) {
        SCOPED_TRACE(c.checkMinutes);
        World world;
        world.prefs.setCheckMinutes(c.checkMinutes);
        auto store = world.make();
        store->start();
        store->start();
        world.settle();
        EXPECT_EQ(store->refreshOrder().applied, 1) << "the first refresh, once";
        // Stops one second short, so the next step of 1 s pins the poll to the exact interval.
        world.advance(c.interval - 1);
        world.settle();
        EXPECT_EQ(store->refreshOrder().applied, 1);
        world.advance(1);
        world.settle();
        EXPECT_EQ(store->refreshOrder().applied, 2);
        world.advance(c.interval);
        world.settle();
        EXPECT_EQ(store->refreshOrder().applied, 3);
    }
}

TEST(StoreLoops, RenderRunsAndTheScanDemoNeverStart)
{
    for (const auto facts : {LaunchFacts{true, false}, LaunchFacts{false, true}}) {
        World world;
        auto env = world.environment();
        env.launch = facts;
        DriveStore store(env, false);
        store.start();
        EXPECT_FALSE(store.started());
        world.advance(3600);
        world.settle();
        // Looks at issued rather than applied: no read was even asked for during the hour.
        EXPECT_EQ(store.refreshOrder().issued, 0);
    }
}

TEST(StoreLoops, ALiveStoreReadsOffItsThreadAndIsEmptyUntilThen)
{
    World world;
    world.attached = {drive("SSD", Kind::internalSSD, Tier::healthy, "disk0"), drive("Backup", Kind::usb)};
    auto env = world.environment();
    ThreadBackgroundWork threads;
    env.background = &threads;
    // "back" is only part of "Backup" and differs in case, yet has to select it.
    env.arguments = {"pelloran", "--drive", "back"};
    std::thread::id readOn;
    env.readDrives = [&](const USBReports&, bool, const DriveReadPass::Options&) {
        readOn = std::this_thread::get_id();
        return DriveReading{world.attached, {}};
    };
    // Built live, the store begins its first read without a call to start. The threads and the
    // attached drives are set up before it because the read may begin at once.
    DriveStore store(env, true);
    bool landed = false;
    store.awaitRefresh([&] { landed = true; });
    // Holds even if the read is already done, since its result waits in the queue until this
    // thread drains it.
    EXPECT_TRUE(store.allDrives().empty()) << "the window shows the empty store meanwhile";
    EXPECT_FALSE(store.lastRefresh());
    while (!landed) world.queue.waitAndDrain(std::chrono::milliseconds(100));
    EXPECT_NE(readOn, std::this_thread::get_id());
    EXPECT_EQ(ids(store.allDrives()), (std::vector<std::string>{"SSD", "Backup"}));
    EXPECT_EQ(store.selectedID(), "Backup") << "--drive matches ignoring case";
    EXPECT_EQ(store.lastRefresh(), world.clock.now());
    EXPECT_EQ(store.readings().size(), 2U);
}

// The end of the program waits for the drive work still running, but only so
// long: a job stuck on a drive that stopped answering does not hold it.
TEST(StoreLoops, TheWaitForRunningWorkHasABound)
{
    ThreadBackgroundWork threads;
    EXPECT_TRUE(threads.idleWithin(std::chrono::milliseconds(0))) << "nothing runs yet";
    std::mutex gate;
    // The job blocks on this mutex and so stands in for a drive that does not answer.
    std::unique_lock held(gate);
    threads.run([&gate] { std::lock_guard waits(gate); });
    EXPECT_FALSE(threads.idleWithin(std::chrono::milliseconds(50))) << "the stuck job still runs";
    held.unlock();
    // The job refers to the gate, so it has to end before the test returns; the long limit leaves
    // room for a slow machine.
    EXPECT_TRUE(threads.idleWithin(std::chrono::seconds(30))) << "the job ended once its drive answered";
}
