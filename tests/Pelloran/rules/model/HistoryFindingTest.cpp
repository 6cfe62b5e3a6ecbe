/*
 * Checks the JSON form in which a history finding is stored: writing it, reading it back, and
 * refusing text that does not fit. One sample of each rule goes through a golden file and must
 * come back equal, and the other tests cover optional keys, exact rule names and mistyped values.
 * Reading returns a result that holds either a finding or an error, so callers test ok() before
 * they take the value.
 */
#include "Pelloran/rules/model/HistoryFinding.h"
#include "SampleRecords.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Pelloran;
using Rule = HistoryFinding::Rule;

namespace {

// One finding of each rule, as the history rules make them.
std::vector<HistoryFinding> findingOfEachRule()
{
    // The golden file holds these findings in this order, so moving or rewording one means
    // updating the file. Between them they cover a set and a missing tier, set and missing points,
    // and both values of held.
    return {
        {Rule::shortForecast, Tier::watch, "At this pace its rated life lasts about 8 months.", std::nullopt, true},
        {Rule::spareDrop, Tier::warning, "Spare capacity fell 12 points this week.", 12, false},
        {Rule::errorsWeekOverWeek, Tier::failing, "Data errors rose two weeks running.", std::nullopt, false},
        {Rule::errorsRising, std::nullopt, "Data errors are rising.", std::nullopt, false},
        {Rule::errorLogRising, std::nullopt, "The drive's error log is growing.", std::nullopt, false},
    };
}

} // namespace

TEST(HistoryFinding, GoldenFileAndRoundTrip)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& finding : findingOfEachRule()) list.push_back(finding.toJson());
    SampleRecords::expectGolden(SampleRecords::storedText(list), "history-findings.json");

    const auto golden =
        nlohmann::json::parse(TestSupport::readFile(TestSupport::fixturePath("records/history-findings.json")));
    // Stops the test here if the count differs, because the loop uses the same index into the five
    // sample findings.
    ASSERT_EQ(golden.size(), 5u);
    for (std::size_t i = 0; i < golden.size(); ++i) {
        const auto back = HistoryFinding::fromJson(golden[i]);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back.value(), findingOfEachRule()[i]);
        // Equal findings must hash alike, or unordered containers would fail to find a finding
        // that was read back.
        EXPECT_EQ(std::hash<HistoryFinding>{}(back.value()), std::hash<HistoryFinding>{}(findingOfEachRule()[i]));
    }
}

TEST(HistoryFinding, WithoutTierAndPointsTheirKeysAreLeftOut)
{
    const HistoryFinding finding{Rule::errorsRising, std::nullopt, "Data errors are rising.", std::nullopt, false};
    const auto json = finding.toJson();
    // Comparing parsed JSON ignores the order of keys, but an extra "tier" or "points" key, even a
    // null one, would make it fail.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"rule":"errorsRising","message":"Data errors are rising.","held":false})"));
    auto withNulls = json;
    // A null in an optional key reads the same as a missing key. That holds for tier and points; a
    // null held is refused, as a later test shows.
    withNulls["tier"] = nullptr;
    withNulls["points"] = nullptr;
    withNulls["seenOn"] = "2026-12-13T10:00:00Z"; // unknown keys are ignored
    const auto back = HistoryFinding::fromJson(withNulls);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), finding);
}

TEST(HistoryFinding, RulesAreReadByTheirExactNames)
{
    for (const auto rule : HistoryFinding::allRules) {
        EXPECT_EQ(historyRuleFromRawValue(historyRuleRawValue(rule)), rule);
    }
    // The %s is a marker for the text replacement below, not a printf format. The other values are
    // readable, so the rule name alone decides each outcome.
    const char* stored = R"({"rule":"%s","tier":"watch","message":"m","held":true})";
    struct Case {
        std::string rule;
        bool reads;
    };
    // Names match by exact spelling: a different capital, an added space or an empty name is
    // refused instead of falling back to some rule.
    const Case cases[] = {{"shortForecast", true}, {"spareDrop", true},   {"ShortForecast", false},
                          {"spare drop", false},   {"", false},           {"errorLogRising", true}};
    for (const auto& c : cases) {
        std::string text(stored);
        text.replace(text.find("%s"), 2, c.rule);
        EXPECT_EQ(HistoryFinding::fromJson(nlohmann::json::parse(text)).ok(), c.reads) << c.rule;
    }
}

TEST(HistoryFinding, MissingOrMistypedValuesFailToRead)
{
    // Each object text spoils one value and keeps the rest readable. Leaving out tier or points is
    // no error, but a tier or points value that is present and unfit makes the whole finding fail,
    // not just that key.
    const char* texts[] = {
        R"({"message":"m","held":false})",                              // no rule
        R"({"rule":"spareDrop","held":false})",                         // no message
        R"({"rule":"spareDrop","message":"m"})",                        // no held
        R"({"rule":"spareDrop","message":"m","held":null})",            // held null
        R"({"rule":"spareDrop","message":"m","held":"false"})",         // held as text
        R"({"rule":"spareDrop","tier":"limitd","message":"m","held":false})",  // tier outside its cases
        R"({"rule":"spareDrop","points":2.5,"message":"m","held":false})",     // points with a fraction
        R"({"rule":7,"message":"m","held":false})",                     // rule as a number
        R"(["spareDrop"])",                                             // not an object
    };
    for (const char* text : texts) {
        // All the texts are valid JSON, so parse succeeds and the refusal has to come from
        // fromJson, as an error in its result.
        const auto result = HistoryFinding::fromJson(nlohmann::json::parse(text));
        EXPECT_FALSE(result.ok()) << text;
    }
}
