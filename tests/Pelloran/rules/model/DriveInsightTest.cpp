/*
 * Guards the stored JSON form of DriveInsight and its indicators, along with the identity,
 * ordering and wording built on an indicator's status. Values are written with toJson, read back
 * with fromJson and compared whole, so a field lost on either side shows up as inequality. Damaged
 * documents must come back as a failed result, not as a partly filled value.
 */
#include "Pelloran/rules/model/DriveInsight.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Pelloran;
using Indicator = DriveInsight::Indicator;
using Status = Indicator::Status;

TEST(DriveInsight, IndicatorJsonLeavesAbsentHealthAndKeyOut)
{
    const Indicator bare{"Temperature", "41 \u00B0C", std::nullopt, Status::watch, "Now", std::nullopt};
    // Absent optionals must leave their keys out altogether; a null under "health" or "key" would
    // make this comparison fail.
    EXPECT_EQ(bare.toJson(),
              nlohmann::json::parse(R"({"label":"Temperature","value":"41 °C","status":2,"note":"Now"})"));
    const Indicator full{"Life left", "97%", 97, Status::failing, "n", std::string("Life left")};
    EXPECT_EQ(full.toJson()["health"], 97);
    EXPECT_EQ(full.toJson()["status"], 4);
    for (const auto& indicator : {bare, full}) {
        const auto back = Indicator::fromJson(indicator.toJson());
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back.value(), indicator);
    }
}

TEST(DriveInsight, IndicatorStatusIsStoredAsItsNumber)
{
    // These numbers are the stored format, so reordering the enumerators would change the meaning
    // of insights already saved.
    for (int status = 0; status <= 4; ++status) {
        const auto json = nlohmann::json{{"label", "l"}, {"value", "v"}, {"status", status}, {"note", ""}};
        const auto read = Indicator::fromJson(json);
        ASSERT_TRUE(read.ok()) << status;
        EXPECT_EQ(static_cast<int>(read->status), status);
        EXPECT_EQ(read->toJson()["status"], status);
    }
    // Just outside the range (-1 and 5), fractional, text and null are all refused; nothing is
    // clamped or rounded to a neighbouring status.
    for (const nlohmann::json& status : {nlohmann::json(7), nlohmann::json(-1), nlohmann::json(5), nlohmann::json(1.5),
                                        nlohmann::json("ok"), nlohmann::json(nullptr)}) {
        const auto json = nlohmann::json{{"label", "l"}, {"value", "v"}, {"status", status}, {"note", ""}};
        EXPECT_FALSE(Indicator::fromJson(json).ok()) << status.dump();
    }
    // The status is valid here; the read fails because "note" is missing, so an empty note has to
    // be stored as "".
    EXPECT_FALSE(Indicator::fromJson(nlohmann::json::parse(R"({"label":"l","value":"v","status":1})")).ok());
}

TEST(DriveInsight, InsightJsonAndCounts)
{
    DriveInsight insight;
    insight.general = {{"Device", "/dev/disk4", "", std::string("Device")}};
    insight.indicators = {
        {"A", "1", std::nullopt, Status::failing, "", std::nullopt}, {"B", "2", std::nullopt, Status::warning, "", std::nullopt},
        {"C", "3", std::nullopt, Status::warning, "", std::nullopt}, {"D", "4", std::nullopt, Status::ok, "", std::nullopt},
        {"E", "5", std::nullopt, Status::info, "", std::nullopt},
    };
    // Counts match one status exactly and are not "this bad or worse": the failing indicator is
    // not among the two warnings.
    EXPECT_EQ(insight.count(Status::failing), 1);
    EXPECT_EQ(insight.count(Status::warning), 2);
    EXPECT_EQ(insight.count(Status::watch), 0);
    EXPECT_EQ(insight.count(Status::ok), 1);

    auto json = insight.toJson();
    EXPECT_FALSE(json.contains("warningTempMinutes"));
    EXPECT_EQ(DriveInsight::fromJson(json).value(), insight);
    // Zero minutes is a known value and has to survive the round trip, unlike an absent one, which
    // leaves the key out.
    insight.warningTempMinutes = 0;
    insight.criticalTempMinutes = 12;
    json = insight.toJson();
    EXPECT_EQ(json["warningTempMinutes"], 0);
    EXPECT_EQ(DriveInsight::fromJson(json).value(), insight);

    for (const char* required : {"general", "indicators"}) {
        // A fresh copy each time, so that exactly one required key is missing.
        auto missing = json;
        missing.erase(required);
        EXPECT_FALSE(DriveInsight::fromJson(missing).ok()) << required;
    }
    json["indicators"][4]["status"] = 7; // one bad element fails the whole insight
    EXPECT_FALSE(DriveInsight::fromJson(json).ok());
}

TEST(DriveInsight, IdentityAndEquality)
{
    // The key gives an identity that does not depend on the label's language: the label is German
    // here, the id is still "Life left". Without a key the label serves as the id.
    const Indicator keyed{"Lebensdauer", "97%", 97, Status::ok, "n", std::string("Life left")};
    const Indicator unkeyed{"Attribute 230", "5", std::nullopt, Status::failing, "n", std::nullopt};
    EXPECT_EQ(keyed.id(), "Life left");
    EXPECT_EQ(unkeyed.id(), "Attribute 230");
    Indicator sameKey = keyed;
    sameKey.value = "96%";
    EXPECT_EQ(sameKey.id(), keyed.id());
    EXPECT_NE(sameKey, keyed); // equal keys are not equal indicators
    // Equal indicators must hash alike, or unordered containers could not find them again.
    EXPECT_EQ(std::hash<Indicator>{}(keyed), std::hash<Indicator>{}(Indicator(keyed)));
}

TEST(DriveInsight, StatusWordsAndVerdicts)
{
    const std::pair<Status, const char*> words[] = {
        {Status::info, "Info"}, {Status::ok, "OK"}, {Status::watch, "Watch"},
        {Status::warning, "Warning"}, {Status::failing, "Failing"}};
    for (const auto& [status, word] : words) EXPECT_EQ(indicatorStatusLabel(status), word);
    // Code may compare statuses by severity, so the order of the enumerators matters as well as
    // their numbers.
    EXPECT_LT(Status::info, Status::ok);
    EXPECT_LT(Status::warning, Status::failing);

    using DriveKit::Verdict;
    // The mapping loses detail: failing and failed both become failing, and unknown becomes ok, so
    // a verdict can't be recovered from its status.
    const std::pair<Verdict, Status> verdicts[] = {
        {Verdict::healthy, Status::ok},       {Verdict::watch, Status::watch},    {Verdict::warning, Status::warning},
        {Verdict::failing, Status::failing}, {Verdict::failed, Status::failing}, {Verdict::unknown, Status::ok}};
    for (const auto& [verdict, status] : verdicts) EXPECT_EQ(DriveKit::indicatorStatus(verdict), status);
}
