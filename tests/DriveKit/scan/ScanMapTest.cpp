/*
 * Exercises the map of a scan, which spreads the planned reads over a limited number of regions
 * and keeps a state and a speed for them. A read's index leads to its region, marking raises that
 * region's state and replaces its speed, and the tally counts the states. States and speeds are
 * separate arrays, and a map loaded from JSON may hold them at different lengths, so the later
 * tests read and mark past the end of the shorter one.
 */
#include "DriveKit/scan/ScanMap.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

using DriveKit::ScanMap;
using State = ScanMap::State;

TEST(ScanMap, MakesMinOfPlannedReadsAndRegions)
{
    struct Case {
        std::int64_t planned, regions, storedPlanned, count;
    };
    // A negative plan is stored as 0, but a negative region count leaves the plan alone and only
    // empties the map: 10 reads over -1 regions keep 10 planned with a count of 0.
    const Case cases[] = {
        {5000, 2048, 5000, 2048}, {10, 2048, 10, 10}, {2048, 2048, 2048, 2048},
        {-3, 2048, 0, 0},         {10, -1, 10, 0},    {0, 2048, 0, 0},
    };
    for (const auto& c : cases) {
        const ScanMap map(c.planned, c.regions);
        EXPECT_EQ(map.readsPlanned, c.storedPlanned);
        EXPECT_EQ(map.count(), c.count);
        EXPECT_EQ(map.mbps.size(), map.states.size());
        for (const auto state : map.states) EXPECT_EQ(state, 0);
    }
}

TEST(ScanMap, AnEmptyMapAnswersEveryQuestionSafely)
{
    // The first map lacks reads and the second lacks regions. Both have a count of 0, so even
    // region 0 is out of range below.
    for (const auto& map : {ScanMap(-3, 2048), ScanMap(10, -1)}) {
        EXPECT_EQ(map.regionOfRead(7), 0);
        EXPECT_EQ(map.state(0), State::notRead);
        EXPECT_EQ(map.speed(0), 0);
        EXPECT_EQ(map.byteRange(0, 1000), (ScanMap::ByteRange{0, 0}));
        EXPECT_TRUE(map.tally().empty());
    }
}

TEST(ScanMap, PlacesReadsInRegions)
{
    const ScanMap many(5000, 2048);
    const ScanMap few(1000, 2048);
    struct Case {
        const ScanMap* map;
        std::int64_t read, region;
    };
    // The region is read * count / planned, rounded down: with 5000 reads in 2048 regions, read 2
    // gives 0.82 and stays in region 0, while read 3 gives 1.23 and falls in region 1. Reads
    // before the start or past the plan are clamped to the first or last region.
    const Case cases[] = {
        {&many, 0, 0},  {&many, 2, 0},    {&many, 3, 1},   {&many, 4999, 2047},
        {&many, -5, 0}, {&many, 9000, 2047}, {&few, 0, 0}, {&few, 517, 517}, {&few, 999, 999},
    };
    for (const auto& c : cases) EXPECT_EQ(c.map->regionOfRead(c.read), c.region) << c.read;
}

TEST(ScanMap, RegionsTileTheDrive)
{
    const ScanMap map(3, 2048);
    // Boundaries round down, 1000 / 3 to 333 and 2000 / 3 to 666, and the remainder goes to the
    // last region.
    EXPECT_EQ(map.byteRange(0, 1000), (ScanMap::ByteRange{0, 333}));
    EXPECT_EQ(map.byteRange(1, 1000), (ScanMap::ByteRange{333, 666}));
    EXPECT_EQ(map.byteRange(2, 1000), (ScanMap::ByteRange{666, 1000}));
    EXPECT_EQ(map.byteRange(3, 1000), (ScanMap::ByteRange{0, 0}));
    EXPECT_EQ(map.byteRange(-1, 1000), (ScanMap::ByteRange{0, 0}));
    // The last region ends exactly at the drive's end, even where doubles cannot say it.
    const ScanMap wide(2048, 2048);
    // As a double this value rounds up to 2^64, which does not fit in 64 bits.
    const std::uint64_t huge = ~std::uint64_t{0};
    EXPECT_EQ(wide.byteRange(2047, huge).upper, huge);
    EXPECT_LE(wide.byteRange(2046, huge).upper, huge);
    std::uint64_t end = 0;
    for (std::int64_t r = 0; r < wide.count(); ++r) {
        const auto range = wide.byteRange(r, 1'000'000'007);
        // Each range must begin where the one before it ended, so no byte is skipped or counted
        // twice although 1000000007 does not divide by 2048.
        EXPECT_EQ(range.lower, end);
        end = range.upper;
    }
    EXPECT_EQ(end, 1'000'000'007u);
}

TEST(ScanMap, StatesOnlyRiseAndSpeedsAreLatest)
{
    struct Step {
        State state;
        std::optional<double> speed;
        State expectedState;
        std::int64_t expectedSpeed;
    };
    // Speeds are rounded to the nearest whole number and kept within 0 to 65535, so 12.5 becomes
    // 13 and 70000.4 becomes 65535. A missing speed leaves the earlier one in place: 20 stays when
    // the region turns unreadable.
    const std::vector<std::vector<Step>> histories = {
        {{State::slow, 3.0, State::slow, 3}, {State::fine, 9.0, State::slow, 9}},
        {{State::unreadable, std::nullopt, State::unreadable, 0}, {State::fine, 40.0, State::unreadable, 40}},
        {{State::fine, 12.5, State::fine, 13}},
        {{State::fine, 12.49, State::fine, 12}},
        {{State::fine, -3.0, State::fine, 0}},
        {{State::fine, 70000.4, State::fine, 65535}},
        {{State::fine, 20.0, State::fine, 20}, {State::unreadable, std::nullopt, State::unreadable, 20}},
    };
    for (const auto& history : histories) {
        ScanMap map(10, 2048);
        for (const auto& step : history) {
            map.mark(5, step.state, step.speed);
            EXPECT_EQ(map.state(5), step.expectedState);
            EXPECT_EQ(map.speed(5), step.expectedSpeed);
        }
        EXPECT_EQ(map.tally().at(State::notRead), 9);
    }
    ScanMap map(10, 2048);
    map.mark(-1, State::unreadable, 5.0);
    map.mark(map.count(), State::unreadable, 5.0);
    // Comparing whole maps shows that marks just outside either end changed neither array.
    EXPECT_EQ(map, ScanMap(10, 2048));
}

TEST(ScanMap, TallyCountsStatesThatOccur)
{
    ScanMap map(6, 2048);
    for (std::int64_t r = 0; r < 6; ++r) map.mark(r, State::fine, 100.0);
    // A state that no region has gets no entry, rather than an entry of zero.
    EXPECT_EQ(map.tally(), (std::map<State, std::int64_t>{{State::fine, 6}}));
    map.mark(1, State::slow, 1.0);
    map.mark(4, State::unreadable, std::nullopt);
    EXPECT_EQ(map.tally(), (std::map<State, std::int64_t>{{State::fine, 4}, {State::slow, 1}, {State::unreadable, 1}}));
}

TEST(ScanMap, StoredMapsOfAnyShapeAreSafe)
{
    // Unknown states read as not read.
    auto odd = ScanMap::fromJson(nlohmann::json::parse(R"({"readsPlanned": 3, "states": [7, 1, 3], "mbps": [1, 2, 3]})"));
    ASSERT_TRUE(odd.ok());
    EXPECT_EQ(odd->state(0), State::notRead);
    EXPECT_EQ(odd->tally(), (std::map<State, std::int64_t>{{State::notRead, 1}, {State::fine, 1}, {State::unreadable, 1}}));
    // The stored 7 must count as not read here too. Compared as a plain number it would outrank
    // fine, and the mark would be lost.
    odd->mark(0, State::fine, std::nullopt);
    EXPECT_EQ(odd->state(0), State::fine);

    // Regions but no plan: no divisor, and nothing out of range.
    auto unplanned = ScanMap::fromJson(nlohmann::json::parse(R"({"readsPlanned": 0, "states": [1, 2, 3], "mbps": [5, 6, 7]})"));
    ASSERT_TRUE(unplanned.ok());
    EXPECT_EQ(unplanned->regionOfRead(5), 0);
    auto negative = ScanMap::fromJson(nlohmann::json::parse(R"({"readsPlanned": -9, "states": [1, 2], "mbps": [5, 6]})"));
    ASSERT_TRUE(negative.ok());
    EXPECT_EQ(negative->regionOfRead(5), 0);

    // Speeds shorter than states are read as they are; each array is guarded by its own length.
    auto ragged = ScanMap::fromJson(nlohmann::json::parse(R"({"readsPlanned": 4, "states": [1, 1, 1, 1], "mbps": [9]})"));
    ASSERT_TRUE(ragged.ok());
    EXPECT_EQ(ragged->states.size(), 4u);
    EXPECT_EQ(ragged->mbps.size(), 1u);
    EXPECT_EQ(ragged->speed(3), 0);
    // Region 3 has a state to raise but no speed slot, so 44 is dropped and the speeds do not
    // grow.
    ragged->mark(3, State::slow, 44.0);
    EXPECT_EQ(ragged->state(3), State::slow);
    EXPECT_EQ(ragged->mbps, std::vector<std::uint16_t>{9});
    auto longSpeeds = ScanMap::fromJson(nlohmann::json::parse(R"({"readsPlanned": 4, "states": [1], "mbps": [9, 8, 7]})"));
    ASSERT_TRUE(longSpeeds.ok());
    EXPECT_EQ(longSpeeds->speed(2), 7);
    EXPECT_EQ(longSpeeds->state(2), State::notRead);
    longSpeeds->mark(2, State::slow, 44.0); // beyond the states: nothing changes
    EXPECT_EQ(longSpeeds->speed(2), 7);
}

TEST(ScanMap, ReadsOnlyWellFormedJson)
{
    // All of these parse as JSON, so the refusal comes from fromJson. A state may be at most 255
    // and a speed at most 65535, so 256 and 65536 are each one too high.
    const char* bad[] = {
        R"({"states": [], "mbps": []})",
        R"({"readsPlanned": 1, "mbps": []})",
        R"({"readsPlanned": 1, "states": [256], "mbps": [0]})",
        R"({"readsPlanned": 1, "states": [1], "mbps": [65536]})",
        R"({"readsPlanned": 1, "states": [-1], "mbps": [0]})",
        R"({"readsPlanned": 1, "states": [1.5], "mbps": [0]})",
        R"({"readsPlanned": 1, "states": "AQ==", "mbps": [0]})",
        R"({"readsPlanned": 1.5, "states": [], "mbps": []})",
        R"([1, 2])",
    };
    for (const auto* json : bad) EXPECT_FALSE(ScanMap::fromJson(nlohmann::json::parse(json)).ok()) << json;
    ScanMap map(5000, 2048);
    map.mark(3, State::slow, 12.0);
    map.mark(2047, State::unreadable, std::nullopt);
    const auto again = ScanMap::fromJson(nlohmann::json::parse(map.toJson().dump()));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), map);
}
