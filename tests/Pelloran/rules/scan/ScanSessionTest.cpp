/*
 * Checks how a scan's read counts become a percentage, tone and finished flag, how that progress
 * is drawn on a launcher entry and cleared again, and how a session samples the app's own use
 * while a scan runs. Time comes from a manual clock, so a delayed clear or a periodic reading
 * happens only when a test moves that clock. The entry is replaced by recorders, and the session's
 * services by lambdas that count or script their calls. The order of calls matters: a later report
 * cancels a pending clear, and a second start restarts the sampling.
 */
#include "Pelloran/rules/scan/DockProgress.h"
#include "Pelloran/rules/scan/ScanDockTile.h"
#include "Pelloran/rules/scan/ScanSession.h"
#include "Platform/dock/RecordingDock.h"

#include "Support/Clock.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using DriveKit::SurfaceScan::Mode;
using DriveKit::SurfaceScan::Result;

namespace {

// Sets only the two read counts; slow and failed reads keep the values a new result has, and a
// test that needs others sets them afterwards.
Result progressOf(std::int64_t done, std::int64_t planned)
{
    Result result(Mode::quick);
    result.readsPlanned = planned;
    result.readsDone = done;
    return result;
}

// Every progress and badge the launcher entry is given, in order.
class EntryRecord final : public Platform::Dock {
public:
    Platform::ActivationPolicy activationPolicy() const override { return Platform::ActivationPolicy::accessory; }
    void setActivationPolicy(Platform::ActivationPolicy) override {}
    void activate() override {}
    // A cleared badge is recorded as a nullopt element, so an empty list means that no call was
    // made at all, not that the badge ended up blank. The same holds for the progress list.
    void setBadge(std::optional<std::string> label) override { badges.push_back(std::move(label)); }
    void setProgress(std::optional<double> fraction) override { progress.push_back(fraction); }
    std::vector<std::optional<std::string>> badges;
    std::vector<std::optional<double>> progress;
};

void advance(Support::ManualClock& clock, double seconds)
{
    // The cast goes through a floating-point duration so that fractions such as 29.9 s reach the
    // clock instead of being cut to whole seconds.
    clock.advance(std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds)));
}

} // namespace

TEST(DockProgress, PercentToneAndDone)
{
    struct Case {
        std::int64_t done, planned, slow, failed;
        std::int64_t percent;
        DockProgress::Tone tone;
        bool finished;
    };
    using Tone = DockProgress::Tone;
    // Percentages are cut, not rounded: 2 of 3 is 66. More reads than planned, 4 of 3, stays at
    // 100 and counts as finished, while 0 of 0 is 0% and unfinished although done equals planned.
    // A failed read outranks slow ones: 2 slow and 1 failed give the unreadable tone.
    const std::vector<Case> cases{
        {0, 0, 0, 0, 0, Tone::clean, false},
        {1, 3, 0, 0, 33, Tone::clean, false},
        {2, 3, 0, 0, 66, Tone::clean, false},
        // A double would truncate 29 ÷ 100 × 100 = 28.999… to 28.
        {29, 100, 0, 0, 29, Tone::clean, false},
        {57, 100, 0, 0, 57, Tone::clean, false},
        {4, 3, 0, 0, 100, Tone::clean, true},
        {3, 3, 2, 0, 100, Tone::slow, true},
        {1, 3, 2, 1, 33, Tone::unreadable, false},
        {0, 0, 0, 1, 0, Tone::unreadable, false},
    };
    for (const auto& c : cases) {
        auto result = progressOf(c.done, c.planned);
        result.slowReads = c.slow;
        result.failedReads = c.failed;
        const DockProgress progress(result);
        EXPECT_EQ(progress.percent, c.percent) << c.done << "/" << c.planned;
        EXPECT_EQ(progress.tone, c.tone) << c.done << "/" << c.planned;
        EXPECT_EQ(progress.done, c.finished) << c.done << "/" << c.planned;
    }
}

TEST(ScanDockTile, EqualReportsDrawOnceAndTheEntryClearsThirtySecondsAfterTheLastShow)
{
    Support::ManualClock clock;
    EntryRecord entry;
    ScanDockTile tile(&entry, &clock, true);
    tile.set(DockProgress(progressOf(1, 3)));
    tile.set(DockProgress(progressOf(1, 3)));
    EXPECT_EQ(entry.progress.size(), 1u);
    // This show starts the 30 s wait. It is the one the later report at 20 s has to cancel.
    tile.show(DockProgress(progressOf(3, 3)));
    EXPECT_EQ(entry.progress.back(), std::optional<double>(1.0)) << "a finished scan is the full bar";
    advance(clock, 20);
    // A new report within the 30 s keeps the entry and cancels the clear.
    tile.set(DockProgress(progressOf(1, 4)));
    // The clock now stands 60 s after the finished scan was shown, well past its 30 s, so a clear
    // that was not cancelled would have emptied the entry by here.
    advance(clock, 40);
    EXPECT_TRUE(tile.lastShown().has_value());
    // Showing nothing does not empty the entry at once: the last progress stays and a fresh 30 s
    // begins.
    tile.show(std::nullopt);
    // 29.9 s and then 0.2 s more fall on either side of the 30 s limit.
    advance(clock, 29.9);
    EXPECT_TRUE(tile.lastShown().has_value());
    advance(clock, 0.2);
    EXPECT_FALSE(tile.lastShown().has_value());
    EXPECT_EQ(entry.progress.back(), std::nullopt);
}

// The entry's count is the updater's: a launcher entry shows counts only, so
// a finished scan's "1" would read as one of something, and its clear would
// take the updater's count away. A scan never sets nor clears it.
TEST(ScanDockTile, AScanNeverTouchesTheEntrysCount)
{
    Support::ManualClock clock;
    Platform::RecordingDock dock;
    dock.setBadge(std::string("1")); // an update waits
    ScanDockTile tile(&dock, &clock, true);
    tile.set(DockProgress(progressOf(1, 3)));
    tile.show(DockProgress(progressOf(3, 3)));
    EXPECT_EQ(dock.progress(), std::optional<double>(1.0));
    EXPECT_EQ(dock.badge(), std::optional<std::string>("1"));
    advance(clock, 31);
    EXPECT_EQ(dock.progress(), std::nullopt) << "the bar is cleared";
    EXPECT_EQ(dock.badge(), std::optional<std::string>("1")) << "the update's count stays";

    // The checks above read the badge's value, which would look the same if the tile had written
    // "1" again. This recorder would show such a call too.
    EntryRecord entry;
    ScanDockTile recorded(&entry, &clock, true);
    recorded.show(DockProgress(progressOf(3, 3)));
    advance(clock, 31);
    EXPECT_TRUE(entry.badges.empty());
}

TEST(ScanDockTile, UnderTestsTheEntryIsNeverTouched)
{
    Support::ManualClock clock;
    EntryRecord entry;
    // With the last argument false the tile draws nothing, and the clear due after 30 s does not
    // reach the entry either, or the progress list would hold a nullopt.
    ScanDockTile tile(&entry, &clock, false);
    tile.show(DockProgress(progressOf(3, 3)));
    advance(clock, 31);
    EXPECT_TRUE(entry.progress.empty());
    EXPECT_TRUE(entry.badges.empty());
}

TEST(ScanSession, SamplesItsOwnUseWhileAScanRuns)
{
    Support::ManualClock clock;
    std::vector<bool> flags;
    // Readings one second apart using a quarter of a core, the second one refused.
    int call = 0;
    ScanSession::Services services;
    services.scheduler = &clock;
    services.scanRunningChanged = [&](bool running) { flags.push_back(running); };
    services.read = [&]() -> std::optional<Platform::OwnUsage> {
        // Call 0 belongs to the first start and call 1 to the second, so call 2, the refused one,
        // falls on the first second of the loop below.
        const int n = call++;
        if (n == 2) return std::nullopt;
        return Platform::OwnUsage{0.25 * n, 100.0 + n, 1'000'000u + static_cast<std::uint64_t>(n)};
    };
    ScanSession session(services);
    session.start();
    session.start(); // a second start replaces the sampler; the flag was already up
    EXPECT_EQ(flags, std::vector<bool>{true});
    EXPECT_TRUE(session.sampling());
    // One second at a time, giving one reading per step: calls 2 to 5.
    for (int second = 0; second < 4; ++second) advance(clock, 1.0);
    // Readings 1 (start), 2 (refused), 3, 4, 5: samples from 1 to 3 (two seconds), 3 to 4 and 4 to 5.
    ASSERT_EQ(session.usage().cpu.size(), 3u);
    // A share is the CPU time used over the time between the two readings. From reading 1 to 3
    // that is (0.75 - 0.25) / (103 - 101) = 0.25, or 25%; dividing by a single second would give
    // 50%.
    EXPECT_DOUBLE_EQ(session.usage().cpu[0], 25.0);
    EXPECT_EQ(session.usage().memory.back(), 1'000'005u);

    // The second argument says whether any scan still runs. Sampling stops and the flag falls only
    // when it is false.
    session.update(std::nullopt, true);
    EXPECT_TRUE(session.sampling()) << "another scan still runs";
    session.update(std::nullopt, false);
    EXPECT_FALSE(session.sampling());
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    advance(clock, 5);
    EXPECT_EQ(session.usage().cpu.size(), 3u) << "kept after the scan, nothing more sampled";
}

TEST(ScanSession, UsageKeepsTheLastSixtySamplesAndNoNegativeShare)
{
    ScanUsage usage;
    // One more than the sixty kept: the first sample, 1, drops out, so the front is 2 and the back
    // 61.
    for (int i = 1; i <= 61; ++i) usage.append(i, static_cast<std::uint64_t>(i));
    ASSERT_EQ(usage.cpu.size(), 60u);
    EXPECT_EQ(usage.cpu.front(), 2);
    EXPECT_EQ(usage.memory.back(), 61u);
    // A negative share is stored as 0 rather than left out, so the CPU and memory lists stay in
    // step.
    usage.append(-3, 0);
    EXPECT_EQ(usage.cpu.back(), 0);
}

TEST(ScanSession, ShowRequestsRaiseTheCounterAndAskForTheTestsTab)
{
    int tabs = 0;
    int told = 0;
    // No scheduler, reading or flag callback is given: asking to show the scan works without them.
    ScanSession::Services services;
    services.showTestsTab = [&] { ++tabs; };
    ScanSession session(services);
    session.observe([&] { ++told; });
    session.requestShow();
    session.requestShow();
    EXPECT_EQ(session.showRequests(), 2);
    EXPECT_EQ(tabs, 2);
    EXPECT_EQ(told, 2);
    // Ending with no scan started leaves the flag down and tells no one.
    session.update(std::nullopt, false);
    EXPECT_FALSE(session.scanRunning());
}
