/*
 * Checks how a scan's running result grows by one record per read, and how failures can be held
 * back before they count. A record carries the read's index, its address, the bytes read or
 * nothing for a failure, and the time taken; it updates the totals and the region the index falls
 * in, and returns false when the scan should give up. Held failures are later passed to a tally in
 * order, dropped, or counted only as far as they are confirmed.
 */
#include "DriveKit/scan/HeldFailures.h"
#include "DriveKit/scan/Tally.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace DriveKit::SurfaceScan;
using State = DriveKit::ScanMap::State;

TEST(ScanTally, SizesItsMapAndRegionArrays)
{
    const Tally ten(Mode::full, 10'000, 512, 10, 2048);
    EXPECT_EQ(ten.result().map->count(), 10);
    EXPECT_EQ(ten.regionBytes(), std::vector<std::uint64_t>(10, 0));
    EXPECT_EQ(ten.regionSeconds(), std::vector<double>(10, 0.0));
    EXPECT_EQ(ten.result().readsPlanned, 10);

    // No reads planned: an empty map; records still count but touch no region.
    Tally none(Mode::full, 0, 512, 0, 2048);
    EXPECT_EQ(none.result().map->count(), 0);
    EXPECT_TRUE(none.regionBytes().empty());
    EXPECT_TRUE(none.record(3, 99, 4096, 0.1));
    EXPECT_TRUE(none.record(4, 100, std::nullopt, 0.1));
    // This is the last index plus one, not the number of calls: two records, the second with index
    // 4, give 5.
    EXPECT_EQ(none.result().readsDone, 5);
    EXPECT_EQ(none.result().bytesRead, 4096u);
    EXPECT_EQ(none.result().failedReads, 1);
    EXPECT_TRUE(none.result().map->states.empty());

    const Tally negative(Mode::quick, 0, 512, -4, 2048);
    EXPECT_EQ(negative.result().readsPlanned, -4);
    // The result keeps the plan as it was given, while the map raises a negative one to 0.
    EXPECT_EQ(negative.result().map->readsPlanned, 0);
}

TEST(ScanTally, WarmUpReadIsTimedApart)
{
    Tally tally(Mode::full, 1'000'000, 512, 100, 2048);
    EXPECT_TRUE(tally.record(0, 0, 524288, 2.0));
    const auto& result = tally.result();
    EXPECT_EQ(result.warmUpMs, 2000.0);
    // For a later read 2000 ms would be slow, but the time of read 0 goes to warmUpMs alone and
    // its region stays fine.
    EXPECT_EQ(result.slowestMs, 0.0);
    EXPECT_EQ(result.slowReads, 0);
    EXPECT_EQ(result.map->state(0), State::fine);
    // The warm-up still sets a speed: 524288 bytes in 2 s is 0.26 MB/s, which rounds to 0.
    EXPECT_EQ(result.map->speed(0), std::lround(524288.0 / 2.0 / 1e6));
    EXPECT_TRUE(Tally::isWarmUp(0));
    EXPECT_FALSE(Tally::isWarmUp(1));
}

TEST(ScanTally, SlowReadsAndRegionAverages)
{
    // 4096 reads in 2048 regions: reads 10 and 11 share region 5.
    Tally tally(Mode::full, 4096u * 1024u, 512, 4096, 2048);
    EXPECT_TRUE(tally.record(10, 10 * 1024, 524288, 0.6));
    EXPECT_EQ(tally.result().slowReads, 1);
    EXPECT_EQ(tally.result().slowestMs, 600.0);
    EXPECT_EQ(tally.result().map->state(5), State::slow);
    EXPECT_EQ(tally.result().map->speed(5), 1); // 0.8738… MB/s
    EXPECT_TRUE(tally.record(11, 11 * 1024, 524288, 0.01));
    EXPECT_EQ(tally.result().map->state(5), State::slow);
    // The speed comes from the region's total bytes and total time, not from the latest read,
    // which alone ran at about 52 MB/s. The region also stays slow although read 11 was quick.
    EXPECT_EQ(tally.result().map->speed(5), 2); // 1048576 ÷ 0.61 s ≈ 1.72 MB/s
    EXPECT_EQ(tally.regionBytes()[5], 1048576u);
    EXPECT_DOUBLE_EQ(tally.regionSeconds()[5], 0.61);
    EXPECT_EQ(tally.result().readsDone, 12);

    // Exactly 500 ms is not slow.
    EXPECT_TRUE(tally.record(20, 20 * 1024, 524288, 0.5));
    EXPECT_EQ(tally.result().slowReads, 1);
    EXPECT_EQ(tally.result().map->state(10), State::fine);
}

TEST(ScanTally, FailedReads)
{
    Tally tally(Mode::full, 1'000'000, 512, 300, 2048);
    EXPECT_TRUE(tally.record(1, 1024, 524288, 0.01)); // region 1 fine at 52 MB/s
    EXPECT_TRUE(tally.record(1, 1500, std::nullopt, 0.9));
    EXPECT_EQ(tally.result().map->state(1), State::unreadable);
    EXPECT_EQ(tally.result().map->speed(1), 52);      // its speed stays
    EXPECT_EQ(tally.result().slowestMs, 900.0);        // a slow failure is the slowest read
    EXPECT_EQ(tally.result().slowReads, 0);            // but not a slow read

    // Eight in a row give up; a read that works in between starts the count again.
    Tally run(Mode::full, 1'000'000, 512, 300, 2048);
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(run.record(10 + i, 0, std::nullopt, 0.01));
    EXPECT_TRUE(run.record(17, 0, 4096, 0.01));
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(run.record(18 + i, 0, std::nullopt, 0.01));
    // Read 17 worked and reset the run, so this is the eighth failure since then and the first to
    // return false.
    EXPECT_FALSE(run.record(25, 0, std::nullopt, 0.01));

    // Addresses are kept for the first 100 failures; the count goes on.
    Tally many(Mode::full, 1'000'000, 512, 300, 2048);
    // The return value turns false at the eighth failure and is ignored here, because counting
    // goes on regardless. Indexes start at 1 to keep clear of the warm-up read.
    for (int i = 0; i < 150; ++i) (void)many.record(i + 1, static_cast<std::uint64_t>(i) * 1000, std::nullopt, 0.01);
    EXPECT_EQ(many.result().failedReads, 150);
    ASSERT_EQ(many.result().unreadable.size(), 100u);
    // The hundredth failure has i = 99, so its address is 99000.
    EXPECT_EQ(many.result().unreadable.back(), 99'000u);
    EXPECT_EQ(many.result().unreadableCount(), 150);
}

TEST(ScanTally, StopAndCancel)
{
    Tally tally(Mode::quick, 100, 512, 1, 2048);
    tally.stop("first");
    tally.stop("second");
    // A later reason replaces an earlier one, and cancelling afterwards does not touch it.
    EXPECT_EQ(tally.result().stopped, "second");
    tally.markCancelled();
    EXPECT_EQ(tally.result().stopped, "second");
    EXPECT_EQ(tally.result().cancelled, true);
    tally.reads(Reads{true, 65536});
    tally.elapsed(12.5);
    EXPECT_EQ(tally.result().reads, (Reads{true, 65536}));
    EXPECT_EQ(tally.result().seconds, 12.5);
}

TEST(ScanTally, ExtremeDurationsKeepTheResultStorable)
{
    constexpr double largest = std::numeric_limits<double>::max();
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        const char* name;
        double seconds;
        double keptMs;    // as slowestMs and warmUpMs keep it
        double keptSeconds; // as the regions and the elapsed time keep it
    };
    // A tenth of the largest double is fine in seconds but overflows once multiplied by 1000, so
    // only keptMs is capped in the first row. Infinity is capped in both, and NaN becomes 0.
    const Case cases[] = {
        {"a time whose milliseconds pass the largest number", largest / 10, largest, largest / 10},
        {"the largest time", largest, largest, largest},
        {"a tiny time", tiny, tiny * 1000, tiny},
        {"an infinite time", std::numeric_limits<double>::infinity(), largest, largest},
        {"a time that is not a number", std::nan(""), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tally tally(Mode::full, 1'000'000, 512, 4, 2048);
        (void)tally.record(0, 0, 524288, c.seconds);
        (void)tally.record(1, 1024, 524288, c.seconds);
        (void)tally.record(1, 1024, 524288, c.seconds); // the region's time adds up past the largest number
        (void)tally.record(2, 2048, std::nullopt, c.seconds);
        tally.elapsed(c.seconds);
        const auto& result = tally.result();
        // Read 0 supplies warmUpMs and the later reads supply slowestMs, so the cap is checked on
        // both paths.
        EXPECT_EQ(result.warmUpMs, c.keptMs);
        EXPECT_EQ(result.slowestMs, c.keptMs);
        EXPECT_EQ(result.seconds, c.keptSeconds);
        for (const double seconds : tally.regionSeconds()) EXPECT_TRUE(std::isfinite(seconds)) << seconds;

        // The JSON library writes infinity and NaN as null, so a number that was not finite could
        // not come back equal.
        const auto back = Result::fromJson(nlohmann::json::parse(result.toJson().dump()));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back.value(), result);
    }
}

TEST(HeldFailures, CountedInOrderOrForgotten)
{
    HeldFailures held;
    EXPECT_TRUE(held.isEmpty());
    held.hold(4, 4100, 0.2);
    held.hold(5, 5200, 0.3);
    EXPECT_EQ(held.count(), 2u);
    Tally tally(Mode::full, 10'000, 512, 10, 2048);
    held.countInto(tally);
    EXPECT_TRUE(held.isEmpty());
    EXPECT_EQ(tally.result().unreadable, (std::vector<std::uint64_t>{4100, 5200}));
    EXPECT_EQ(tally.result().failedReads, 2);
    // Read 5 is the last one passed on, which makes 6 reads done even though only two were
    // recorded.
    EXPECT_EQ(tally.result().readsDone, 6);
    EXPECT_EQ(tally.result().slowestMs, 300.0);
    EXPECT_EQ(tally.result().map->state(4), State::unreadable);

    held.hold(7, 7000, 0.1);
    held.forget();
    Tally untouched(Mode::full, 10'000, 512, 10, 2048);
    held.countInto(untouched);
    // Nothing is left to pass on after forget, so the tally must equal a fresh one.
    EXPECT_EQ(untouched.result(), Tally(Mode::full, 10'000, 512, 10, 2048).result());
}

// On a stop that leaves no later read to confirm them, a held read counts
// when the drive answered it with an error, or when such an answer came
// after it; the unanswered ones after the last answer are dropped.
TEST(HeldFailures, OnAStopOnlyThoseAnAnswerConfirmsCount)
{
    struct Case {
        const char* name;
        std::vector<bool> answered; // per held read, in order: reads 3, 4, 5, …
        std::vector<std::uint64_t> counted;
    };
    // In the third row reads 3 to 7 are held and the last answer belongs to read 5. Reads 3, 4 and
    // 5 therefore count, the silent read 4 included, while 6 and 7 do not.
    const std::vector<Case> cases{
        {"all unanswered", {false, false, false}, {}},
        {"an answer last confirms the silence before it", {false, true}, {3000, 4000}},
        {"silence after the last answer is dropped", {true, false, true, false, false}, {3000, 4000, 5000}},
        {"one answered", {true}, {3000}},
    };
    for (const auto& c : cases) {
        HeldFailures held;
        for (std::size_t i = 0; i < c.answered.size(); ++i) {
            const auto read = static_cast<std::int64_t>(3 + i);
            held.hold(read, static_cast<std::uint64_t>(read) * 1000, 10.0, c.answered[i]);
        }
        Tally tally(Mode::full, 10'000, 512, 10, 2048);
        EXPECT_EQ(held.countConfirmedInto(tally), c.counted.size()) << c.name;
        // The dropped failures leave the queue as well, so a later call cannot count them.
        EXPECT_TRUE(held.isEmpty()) << c.name;
        EXPECT_EQ(tally.result().unreadable, c.counted) << c.name;
        EXPECT_EQ(tally.result().failedReads, static_cast<std::int64_t>(c.counted.size())) << c.name;
    }
}
