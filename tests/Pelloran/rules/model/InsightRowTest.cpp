/*
 * Checks that insight rows and their text keys map to each other one to one: a row's key is
 * distinct and leads back to the same row, and a text that is not exactly a key gives no row.
 */
#include "Pelloran/rules/model/InsightRow.h"

#include <gtest/gtest.h>

#include <set>

using namespace Pelloran;

TEST(InsightRow, ListsThirtySevenRowsWithDistinctKeys)
{
    const auto& rows = allInsightRows();
    ASSERT_EQ(rows.size(), 37u);
    EXPECT_EQ(rows.front(), InsightRow::volumes);
    EXPECT_EQ(rows.back(), InsightRow::writeRetries);
    std::set<std::string_view> keys;
    for (const auto row : rows) {
        // insert reports false for a key already in the set, so two rows sharing one fail here,
        // with the key printed.
        EXPECT_TRUE(keys.insert(insightRowRawValue(row)).second) << insightRowRawValue(row);
        EXPECT_EQ(insightRowFromRawValue(insightRowRawValue(row)), row);
        EXPECT_EQ(insightRowTitle(row), insightRowRawValue(row)); // English title = key
    }
}

TEST(InsightRow, KeysCompareExactly)
{
    // Near misses differ by case, dots or a hyphen alone.
    const std::pair<const char*, std::optional<InsightRow>> cases[] = {
        {"Life left", InsightRow::lifeLeft},
        {"life left", std::nullopt},
        {"Life Left", std::nullopt},
        {"S.M.A.R.T. status", InsightRow::smartStatus},
        {"SMART status", std::nullopt},
        {"Power-on time", InsightRow::powerOnTime},
        {"Power on time", std::nullopt},
        {"Spin-up retries", InsightRow::spinRetries},
        {"Last self-test", InsightRow::lastSelfTest},
        {"", std::nullopt},
    };
    for (const auto& [text, row] : cases) EXPECT_EQ(insightRowFromRawValue(text), row) << text;
}
