/*
 * Pins down how the speeds of repeated runs are averaged, when their spread is worth reporting,
 * and which JSON is accepted. The lists stand in the order sequential read, sequential write,
 * random read, random write, and the stored form must survive a round trip through text.
 */
#include "Pelloran/rules/benchmark/BenchRuns.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace Pelloran;

TEST(BenchRuns, AverageAndSpreadFollowTheRuns)
{
    struct Case {
        std::vector<std::vector<double>> lists;
        double seqReadAverage;
        // The largest (max - min) / mean of the lists in percent, empty up to and including 10.
        // For 98, 104, 92 it is 12 / 98, so 12; for 10, 30 it is 20 / 20, so 100.
        std::optional<int> spread;
    };
    const Case cases[] = {
        {{}, 0, std::nullopt},                                    // nothing measured
        {{{500}, {400}, {40}, {90}}, 500, std::nullopt},          // one run: nothing to compare
        {{{95, 105}}, 100, std::nullopt},                         // exactly 10 %: agrees
        {{{90, 110}}, 100, 20},
        {{{100, 100}, {0, 0}, {}, {98, 104, 92}}, 100, 12},        // 0.1224… of the random writes
        {{{1571, 1580, 1589}, {1402, 1431, 1388}, {43, 45, 44}, {98, 104, 92}}, 1580, 12},
        {{{0, 0, 0}, {0, 0}}, 0, std::nullopt},                    // a mean of 0 does not count
        {{{100, 101}, {10, 30}}, 100.5, 100},                      // the largest list ratio wins
    };
    for (const auto& c : cases) {
        const auto runs = BenchRuns::fromLists(c.lists);
        EXPECT_DOUBLE_EQ(runs.average(0), c.seqReadAverage) << ::testing::PrintToString(c.lists);
        EXPECT_EQ(runs.spread(), c.spread) << ::testing::PrintToString(c.lists);
    }
    // Tests are numbered 0 to 3; an index just outside gives 0 and no access past the lists.
    const auto runs = BenchRuns::fromLists({{1}, {2}, {3}, {4}});
    EXPECT_EQ(runs.average(-1), 0);
    EXPECT_EQ(runs.average(4), 0);
}

TEST(BenchRuns, JsonHoldsFourListsUnderSamples)
{
    EXPECT_EQ(BenchRuns{}.toJson(), nlohmann::json::parse(R"({"samples": [[], [], [], []]})"));

    const auto runs = BenchRuns::fromLists({{1571.25, 1580}, {1402}, {43.5}, {98}});
    const auto decoded = BenchRuns::fromJson(nlohmann::json::parse(runs.toJson().dump()));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded.value(), runs);

    // A speed that is not a finite number is stored as 0, so the record reads back.
    BenchRuns odd;
    // JSON has no NaN or infinity: the library would write null, which fromJson refuses, as the
    // list below shows.
    odd.samples[0] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 12};
    const auto reread = BenchRuns::fromJson(nlohmann::json::parse(odd.toJson().dump()));
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(reread.value().samples[0], (std::vector<double>{0, 0, 12}));

    // Covers a missing or misnamed key, three or five lists, an entry that is no list, values that
    // are no numbers, and a bare array.
    const char* refused[] = {
        R"({})",
        R"({"runs": [[], [], [], []]})",
        R"({"samples": [[], [], []]})",
        R"({"samples": [[], [], [], [], []]})",
        R"({"samples": [[], [], [], "fast"]})",
        R"({"samples": [[1], [2], [3], [null]]})",
        R"({"samples": [[1], [2], [3], ["4"]]})",
        R"([[1], [2], [3], [4]])",
    };
    for (const char* text : refused) EXPECT_FALSE(BenchRuns::fromJson(nlohmann::json::parse(text)).ok()) << text;
}
