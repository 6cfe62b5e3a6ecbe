/*
 * Drives AppRequests through a fake store, a hand-moved clock and a main-thread queue the test
 * pumps itself. Requests come in directly or over a socket, pass a gate that lets one through
 * every five seconds, and end in a store refresh followed by a widget reload. Starting also writes
 * the widget settings file and offers the drive names, so several tests count reloads or phrase
 * updates from the start on. The hooks only raise counters, which lets each test tell a real
 * change from a skipped one.
 */
#include "Pelloran/state/shell/AppRequests.h"

#include "Pelloran/state/shell/WidgetSettings.h"
#include "Platform/login/RecordingLoginItem.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

using namespace Pelloran;
using namespace std::chrono_literals;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Calls `done` before refresh returns, so the widget reload that follows a refresh is already
// counted when requestRefresh comes back.
class FakeStore final : public AppRequests::Target {
public:
    void refresh(std::function<void()> done) override
    {
        ++refreshes;
        done();
    }
    bool hasFinishedRefresh() const override { return finished; }
    std::vector<std::string> phraseKeys() const override { return keys; }

    int refreshes = 0;
    std::atomic<bool> finished{false};
    std::vector<std::string> keys;
};

// A main thread of the test's own: work queued from other threads runs when the test pumps it.
class MainQueue {
public:
    void post(std::function<void()> work)
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        arrived_.notify_all();
    }
    // Runs queued work until `count` items have run in all, waiting at most five seconds.
    void runUntil(int count)
    {
        // One deadline for the whole call, however many items it waits for.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // `ran_` counts over the life of the queue: after runUntil(1), runUntil(2) runs just one
        // more item.
        while (ran_ < count) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                // The predicate also covers work posted before the wait began. On a time-out the
                // function returns quietly, and the expectations after it have to notice the
                // missing work.
                if (!arrived_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            // Runs with the mutex released, so work that posts more work does not deadlock.
            work();
            ++ran_;
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> queue_;
    // Touched only by the thread that pumps, so it needs no lock.
    int ran_ = 0;
};

// Member order matters: `requests` is built from the members above it and its hooks capture the
// fixture, so it stays last. It is then also destroyed first, while the counters, queue and paths
// still exist.
struct RequestsFixture {
    TestSupport::TemporaryFolder folder;
    Platform::UserDefaults defaults{std::nullopt};
    Platform::RecordingLoginItem loginItem;
    Prefs prefs{defaults, loginItem};
    Support::ManualClock clock;
    MainQueue main;
    int reloads = 0;
    int phraseUpdates = 0;
    std::filesystem::path settings = folder / "group/widget-settings.json";
    std::filesystem::path socket = folder / "runtime/com.tamsel.pelloran.refresh";
    AppRequests requests{prefs, clock,
                         AppRequests::Hooks{[this] { ++reloads; }, [this] { ++phraseUpdates; },
                                            [this](std::function<void()> work) { main.post(std::move(work)); }},
                         settings, socket};
};

} // namespace

TEST(AppRequests, ServesAtMostOneRefreshEveryFiveSeconds)
{
    RequestsFixture fixture;
    auto store = std::make_shared<FakeStore>();
    fixture.requests.requestRefresh();
    EXPECT_EQ(store->refreshes, 0) << "before the start there is no store to refresh";

    fixture.requests.start(store, LaunchFacts{});
    // The start reloads the widget by itself, so the reloads of the refreshes are counted from
    // here.
    const int reloadsAfterStart = fixture.reloads;
    // `advance` is the time since the step before, `refreshes` the total expected afterwards. The
    // requests fall at 0, 1, 4.9, 5, 9.999 and 10 s, and those at 0, 5 and 10 s pass. A dropped
    // request does not restart the interval: the one at 5 s passes although another was dropped
    // 0.1 s earlier.
    struct Step {
        Support::Duration advance;
        int refreshes;
    };
    // 0 s passes, 1 s is dropped, 4.9 s is dropped, 5 s after the first passes.
    for (const auto& step : {Step{0s, 1}, Step{1s, 1}, Step{3900ms, 1}, Step{100ms, 2}, Step{4999ms, 2}, Step{1ms, 3}}) {
        fixture.clock.advance(step.advance);
        fixture.requests.requestRefresh();
        EXPECT_EQ(store->refreshes, step.refreshes);
    }
    EXPECT_EQ(fixture.reloads - reloadsAfterStart, 3) << "each refresh is followed by a reload of the widget";
}

TEST(AppRequests, AGateWhoseLastPassLiesAheadLetsTheRequestThrough)
{
    RequestGate gate;
    EXPECT_TRUE(gate.pass(100s));
    EXPECT_FALSE(gate.pass(102s));
    EXPECT_TRUE(gate.pass(90s)) << "a clock behind the last pass does not close the gate";
    // The pass at 90 s replaces the later time, so the next interval counts from 90 s and not from
    // 100 s.
    EXPECT_EQ(gate.last, 90s);
}

TEST(AppRequests, RequestsOverTheChannelReachTheStoreOnTheMainThread)
{
    RequestsFixture fixture;
    auto store = std::make_shared<FakeStore>();
    fixture.requests.start(store, LaunchFacts{});
    ASSERT_TRUE(fixture.requests.isServingRequests());
    ASSERT_TRUE(RefreshRequests::post(fixture.socket).ok());
    // The request arrives through the socket and is queued by the hook; the store is refreshed
    // only once the test pumps the queue.
    fixture.main.runUntil(1);
    EXPECT_EQ(store->refreshes, 1);

    // A second request right after is dropped by the gate.
    ASSERT_TRUE(RefreshRequests::post(fixture.socket).ok());
    // The manual clock has not moved since the first request, so this one comes 0 s after the last
    // pass.
    fixture.main.runUntil(2);
    EXPECT_EQ(store->refreshes, 1);
}

TEST(AppRequests, ARenderRunOrAStartWithoutAStoreStartsNothing)
{
    RequestsFixture fixture;
    auto store = std::make_shared<FakeStore>();
    LaunchFacts render;
    render.isRenderLaunch = true;
    fixture.requests.start(store, render);
    EXPECT_FALSE(fixture.requests.isServingRequests());
    // A render run leaves the disk alone too: not even the settings file is written.
    EXPECT_FALSE(std::filesystem::exists(fixture.settings));
    fixture.requests.start(nullptr, LaunchFacts{});
    EXPECT_FALSE(fixture.requests.isServingRequests());

    // A second start while the store lives is ignored.
    fixture.requests.start(store, LaunchFacts{});
    auto other = std::make_shared<FakeStore>();
    fixture.requests.start(other, LaunchFacts{});
    fixture.requests.requestRefresh();
    // Also shows that the two starts refused above did not use up the one start that counts.
    EXPECT_EQ(store->refreshes, 1);
    EXPECT_EQ(other->refreshes, 0);
}

TEST(AppRequests, TheWidgetSettingsFollowTheThreshold)
{
    // Settings from 1 to 50 are written as they are; anything outside, such as 0, 51 or -5,
    // becomes 10.
    struct Case {
        std::int64_t setting;
        std::int64_t written;
    };
    for (const auto& each : {Case{0, 10}, Case{51, 10}, Case{-5, 10}, Case{1, 1}, Case{50, 50}, Case{15, 15}}) {
        // A new fixture for each case, because a second start would be ignored and would write
        // nothing.
        RequestsFixture fixture;
        fixture.prefs.setLowSpacePercent(each.setting);
        fixture.requests.start(std::make_shared<FakeStore>(), LaunchFacts{});
        EXPECT_EQ(readFile(fixture.settings), R"({"lowSpacePercent":)" + std::to_string(each.written) + "}") << each.setting;
        EXPECT_EQ(fixture.reloads, 1) << each.setting;
    }
}

TEST(AppRequests, TheWidgetSettingsAreRewrittenOnlyWhenTheyChange)
{
    RequestsFixture fixture;
    fixture.requests.start(std::make_shared<FakeStore>(), LaunchFacts{});
    EXPECT_EQ(fixture.reloads, 1);
    // No call to writeWidgetSettings here: after the start, a change of the preference reaches the
    // file on its own.
    fixture.prefs.setLowSpacePercent(15);
    EXPECT_EQ(readFile(fixture.settings), R"({"lowSpacePercent":15})");
    EXPECT_EQ(fixture.reloads, 2);
    fixture.prefs.setLowSpacePercent(10);
    EXPECT_EQ(readFile(fixture.settings), R"({"lowSpacePercent":10})");
    EXPECT_EQ(fixture.reloads, 3);

    // A file that already says 10, in any form the widget reads as 10, is left alone.
    for (const char* sameMeaning : {R"({"lowSpacePercent":10})", "{}", R"({"lowSpacePercent": 99})", R"({"lowSpacePercent": "7"})"}) {
        // A missing value, 99 (out of range) and "7" (a string) each read as 10, which is what the
        // preference says now.
        writeFile(fixture.settings, sameMeaning);
        fixture.requests.writeWidgetSettings();
        // The text is compared byte for byte, so a rewrite with the same meaning would be noticed.
        EXPECT_EQ(readFile(fixture.settings), sameMeaning);
    }
    EXPECT_EQ(fixture.reloads, 3);

    // A deleted or damaged file is written again.
    std::filesystem::remove(fixture.settings);
    fixture.requests.writeWidgetSettings();
    EXPECT_EQ(readFile(fixture.settings), R"({"lowSpacePercent":10})");
    writeFile(fixture.settings, "{damaged");
    fixture.requests.writeWidgetSettings();
    EXPECT_EQ(readFile(fixture.settings), R"({"lowSpacePercent":10})");
    // Three reloads from before, one for the deleted file and one for the damaged one.
    EXPECT_EQ(fixture.reloads, 5);
}

TEST(AppRequests, WaitingForARefreshLooksEveryQuarterSecond)
{
    RequestsFixture fixture;
    auto store = std::make_shared<FakeStore>();
    fixture.requests.start(store, LaunchFacts{});

    const auto start = fixture.clock.uptime();
    EXPECT_EQ(fixture.requests.awaitRefresh(6.0), nullptr);
    // The looks fall at 0, 0.25 and so on up to 6 s, and a quarter second passes after each, the
    // last included: 25 times 250 ms is 6250 ms.
    EXPECT_EQ(fixture.clock.uptime() - start, 6250ms) << "25 looks, then it gives up";
    EXPECT_EQ(fixture.requests.awaitRefresh(-1), nullptr);
    EXPECT_EQ(fixture.clock.uptime() - start, 6250ms) << "a negative timeout returns at once";

    // The refresh ends after a second: the store comes back at the next look.
    const auto ended = fixture.clock.uptime();
    // Runs when the waiting itself moves the manual clock past one second; no other thread is
    // involved.
    fixture.clock.schedule(1s, [&store] { store->finished = true; });
    EXPECT_EQ(fixture.requests.awaitRefresh(6.0), store);
    // The looks at 0, 0.25, 0.5 and 0.75 s find nothing; the fifth, at 1 s, sees the end.
    EXPECT_EQ(fixture.clock.uptime() - ended, 1s);
}

TEST(AppRequests, DriveNamesAreOfferedOncePerChange)
{
    RequestsFixture fixture;
    auto store = std::make_shared<FakeStore>();
    // Set before the start, because the start already offers the names once.
    store->keys = {"disk0", "usb:174C:55AA:64000000000"};
    fixture.requests.start(store, LaunchFacts{});
    EXPECT_EQ(fixture.phraseUpdates, 1);
    fixture.requests.trackShortcutPhrases();
    EXPECT_EQ(fixture.phraseUpdates, 1) << "the same keys in the same order";
    // The same two keys in another order count as a change.
    store->keys = {"usb:174C:55AA:64000000000", "disk0"};
    fixture.requests.trackShortcutPhrases();
    EXPECT_EQ(fixture.phraseUpdates, 2);
    // A key that goes away is a change as well.
    store->keys.pop_back();
    fixture.requests.trackShortcutPhrases();
    EXPECT_EQ(fixture.phraseUpdates, 3);
}
