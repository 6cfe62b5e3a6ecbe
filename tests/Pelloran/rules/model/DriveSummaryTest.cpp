/*
 * Checks the stored form, equality, list key and RAID grouping of drive summaries. Most tests
 * start from one of two samples, a full one and a minimal one, turn it into JSON, alter either the
 * summary or the JSON, and read it back through one decoding helper. The same list of required
 * keys serves both samples: it is the exact key set the minimal one writes, and the keys the full
 * one may not lose. The last test groups summaries by the RAID set they name.
 */
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/RAIDGroup.h"
#include "SampleRecords.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

using namespace Pelloran;
using SampleRecords::fullSummary;
using SampleRecords::minimalSummary;

namespace {

std::size_t hashOf(const DriveSummary& summary) { return std::hash<DriveSummary>{}(summary); }

// The result holds either a summary or an error text, so the tests check ok() before they touch
// value().
Support::Result<DriveSummary, std::string> decoded(const nlohmann::json& json) { return DriveSummary::fromJson(json); }

// The 21 keys a stored summary cannot do without. A new required field has to be added here, or
// the comparison with the minimal summary's keys fails; an optional field must stay out, since
// each key listed here is also removed and set to null to see the reading fail.
const std::vector<std::string> requiredKeys{
    "id",          "bsdName",  "name",         "model",         "kind",       "tier",          "title",
    "line",        "findings", "capacityBytes", "readSource",   "healthLog",  "isRAIDMember",  "modelHidden",
    "hostsBootVolume", "volumes", "insight",   "disksOnTop",    "smartStatus", "liveUSBHealth", "selfTests"};

} // namespace

TEST(DriveSummary, GoldenFileOfAFullSummary)
{
    const DriveSummary summary = fullSummary();
    const std::string text = SampleRecords::storedText(summary.toJson());
    SampleRecords::expectGolden(text, "drive-summary.json");
    // The record is parsed from the fixture on disk, not from the text just written, so a change
    // that makes the stored fixture unreadable fails here even if writing and reading still agree
    // with each other.
    const auto golden = TestSupport::readFile(TestSupport::fixturePath("records/drive-summary.json"));
    const auto back = decoded(nlohmann::json::parse(golden));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), summary);
    EXPECT_EQ(hashOf(back.value()), hashOf(summary));
    // 21 required keys and 26 optional ones. Adding a field changes this number, and the full
    // sample has to set the new field for it to be counted.
    EXPECT_EQ(back->toJson().size(), 47u); // every field written
}

TEST(DriveSummary, AnAbsentOptionalIsLeftOutAndReadsBackAbsent)
{
    const DriveSummary summary = minimalSummary();
    const auto json = summary.toJson();
    std::set<std::string> keys;
    for (const auto& item : json.items()) keys.insert(item.key());
    // Comparing whole sets catches both mistakes: a required key that was not written, and an
    // optional one written although it has no value.
    EXPECT_EQ(keys, std::set<std::string>(requiredKeys.begin(), requiredKeys.end()));
    const auto back = decoded(json);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), summary);

    // A null optional reads as absent and is left out again; unknown keys are ignored.
    auto withNulls = json;
    for (const char* key : {"score", "forecast", "raid", "space", "history", "flaggedSignals", "transferMode",
                            "usbNVMeBridge", "dataWrittenBytes", "linkNote"}) {
        withNulls[key] = nullptr;
    }
    withNulls["addedByANewerVersion"] = {{"any", "thing"}};
    const auto fromNulls = decoded(withNulls);
    ASSERT_TRUE(fromNulls.ok()) << fromNulls.error();
    EXPECT_EQ(fromNulls.value(), summary);
    // Equality of the summaries alone would not show what gets written. Comparing the JSON proves
    // that the unknown key is dropped and not carried along.
    EXPECT_EQ(fromNulls->toJson(), json);
}

TEST(DriveSummary, EveryRequiredKeyMustBePresentAndNotNull)
{
    const auto json = fullSummary().toJson();
    for (const auto& key : requiredKeys) {
        // Each round starts from a fresh copy, so exactly one key is missing and the failure can
        // be put down to it.
        auto missing = json;
        missing.erase(key);
        const auto withoutKey = decoded(missing);
        ASSERT_FALSE(withoutKey.ok()) << key;
        // The error has to name the missing key, so that a record that fails to read can be traced
        // to its field.
        EXPECT_NE(withoutKey.error().find(key), std::string::npos) << withoutKey.error();
        auto nulled = json;
        nulled[key] = nullptr;
        // Null counts as absent only for optional fields; for a required one it is as bad as a
        // missing key.
        EXPECT_FALSE(decoded(nulled).ok()) << key;
    }
}

TEST(DriveSummary, ValuesOfTheWrongKindFailToRead)
{
    struct Case {
        const char* name;
        // Changes a valid full record in place, in one spot, so that nothing else can be the
        // reason for the failure.
        std::function<void(nlohmann::json&)> damage;
    };
    // The numbers sit just past their limits: 18446744073709551615 is 2^64 - 1, while a signed
    // 64-bit integer ends at 9223372036854775807, and 4294967296 is 2^32, one more than 32 bits
    // can hold. A value such as 8760.5 must be refused, not rounded. The indexes need a full
    // sample with at least two volumes and two self-tests: indexing past the end of a JSON array
    // adds null entries, and erasing a key from null throws.
    const Case cases[] = {
        {"kind outside its cases", [](nlohmann::json& j) { j["kind"] = "internal"; }},
        {"kind in other case", [](nlohmann::json& j) { j["kind"] = "USB"; }},
        {"tier outside its cases", [](nlohmann::json& j) { j["tier"] = "unknown"; }},
        {"smart status outside its cases", [](nlohmann::json& j) { j["smartStatus"] = "passed"; }},
        {"text as number", [](nlohmann::json& j) { j["name"] = 4; }},
        {"count with a fraction", [](nlohmann::json& j) { j["powerOnHours"] = 8760.5; }},
        {"negative unsigned count", [](nlohmann::json& j) { j["dataErrors"] = -1; }},
        {"capacity beyond signed 64 bits", [](nlohmann::json& j) { j["capacityBytes"] = 18446744073709551615ull; }},
        {"boolean as text", [](nlohmann::json& j) { j["isRAIDMember"] = "true"; }},
        {"list as object", [](nlohmann::json& j) { j["findings"] = nlohmann::json::object(); }},
        {"list of texts holding a number", [](nlohmann::json& j) { j["disksOnTop"] = {"disk5", 12}; }},
        {"health row without its note", [](nlohmann::json& j) { j["healthLog"][0].erase("note"); }},
        {"volume without isTimeMachine", [](nlohmann::json& j) { j["volumes"][1].erase("isTimeMachine"); }},
        {"free space without total", [](nlohmann::json& j) { j["space"].erase("total"); }},
        {"indicator status 7", [](nlohmann::json& j) { j["insight"]["indicators"][0]["status"] = 7; }},
        {"indicator status as text", [](nlohmann::json& j) { j["insight"]["indicators"][0]["status"] = "ok"; }},
        {"insight without general rows", [](nlohmann::json& j) { j["insight"].erase("general"); }},
        {"forecast confidence outside its cases", [](nlohmann::json& j) { j["forecast"]["confidence"] = "certain"; }},
        {"RAID facts without a member count", [](nlohmann::json& j) { j["raid"].erase("memberCount"); }},
        {"self-test outcome 9", [](nlohmann::json& j) { j["selfTests"][0]["outcome"] = 9; }},
        {"self-test failing block beyond 32 bits", [](nlohmann::json& j) { j["selfTests"][1]["failingLBA"] = 4294967296ll; }},
        {"history rule outside its cases", [](nlohmann::json& j) { j["history"][0]["rule"] = "spareFell"; }},
        {"flagged signals as text", [](nlohmann::json& j) { j["flaggedSignals"] = "spare"; }},
        {"transfer mode flag as text", [](nlohmann::json& j) { j["transferMode"]["appleSilicon"] = "yes"; }},
        {"not an object", [](nlohmann::json& j) { j = nlohmann::json::array(); }},
    };
    for (const auto& c : cases) {
        auto json = fullSummary().toJson();
        c.damage(json);
        const auto result = decoded(json);
        EXPECT_FALSE(result.ok()) << c.name;
        // An expectation does not stop the loop, so the error is read only when there is one.
        if (!result.ok()) {
            EXPECT_FALSE(result.error().empty()) << c.name;
        }
    }
    // The counterpart to the table: a kind spelled exactly as its case is accepted, so the
    // failures above come from the values and not from setting the key.
    auto json = minimalSummary().toJson();
    json["kind"] = "sdCard";
    ASSERT_TRUE(decoded(json).ok());
    EXPECT_EQ(decoded(json)->kind, DriveSummary::Kind::sdCard);
}

TEST(DriveSummary, EveryFieldTakesPartInEquality)
{
    const DriveSummary base = fullSummary();
    // Two separate calls must build equal summaries. If the sample varied from call to call, the
    // inequalities below would prove nothing.
    EXPECT_EQ(base, fullSummary());
    EXPECT_EQ(hashOf(base), hashOf(fullSummary()));
    struct Case {
        const char* field;
        std::function<void(DriveSummary&)> change;
    };
    // Each change must really alter the full sample. The first two findings have to differ, or
    // swapping them does nothing, and usbNVMeBridge must not be true already. Forecast, flagged
    // signals, history and transfer mode are dereferenced without a check, so the sample has to
    // set them. Clearing the flagged signals leaves an empty list that is present, which is a
    // different value from an absent one.
    const Case cases[] = {
        {"id", [](DriveSummary& s) { s.id = "disk4"; }},
        {"tier", [](DriveSummary& s) { s.tier = Tier::failing; }},
        {"score", [](DriveSummary& s) { s.score.reset(); }},
        {"findings order", [](DriveSummary& s) { std::swap(s.findings[0], s.findings[1]); }},
        {"forecast", [](DriveSummary& s) { s.forecast->highYears = 7.5; }},
        {"health log note", [](DriveSummary& s) { s.healthLog[1].note.clear(); }},
        {"volume space", [](DriveSummary& s) { s.volumes[0].space.reset(); }},
        {"insight indicator", [](DriveSummary& s) { s.insight.indicators.pop_back(); }},
        {"smart status", [](DriveSummary& s) { s.smartStatus = DriveKit::SMARTStatus::failing; }},
        {"self-test", [](DriveSummary& s) { s.selfTests[0].powerOnHours = 1; }},
        {"flagged signals present but empty", [](DriveSummary& s) { s.flaggedSignals->clear(); }},
        {"history", [](DriveSummary& s) { s.history->at(0).held = true; }},
        {"transfer mode", [](DriveSummary& s) { s.transferMode->supported = "USB 10 Gb/s"; }},
        {"isInternal", [](DriveSummary& s) { s.isInternal = !s.isInternal; }},
        {"systemDisk", [](DriveSummary& s) { s.systemDisk = !s.systemDisk; }},
        {"usbNVMeBridge, the last field", [](DriveSummary& s) { s.usbNVMeBridge = true; }},
    };
    for (const auto& c : cases) {
        DriveSummary changed = base;
        c.change(changed);
        EXPECT_NE(changed, base) << c.field;
        // The change survives the stored form, so a reader tells the two apart too.
        const auto back = decoded(changed.toJson());
        ASSERT_TRUE(back.ok()) << c.field << ": " << back.error();
        EXPECT_EQ(back.value(), changed) << c.field;
    }
}

TEST(DriveSummary, ListKeyIsTheUSBKeyWhenThereIsOne)
{
    DriveSummary summary = fullSummary();
    EXPECT_EQ(summary.listKey(), ListKey("336592896-4000787030016"));
    // The id changes but the key does not: as long as usbKey is set, it alone decides. Only after
    // the reset below does the id take over.
    summary.id = "disk4";
    EXPECT_EQ(summary.listKey(), ListKey("336592896-4000787030016"));
    summary.usbKey.reset();
    EXPECT_EQ(summary.listKey(), ListKey("disk4"));
}

TEST(RAIDGroup, SetsInTheOrderTheirNamesFirstAppear)
{
    // Builds a summary that differs from the others just in its names and RAID facts. The facts
    // and the membership flag are separate arguments because a drive can be flagged as a member
    // without any facts.
    auto member = [](const char* bsdName, std::optional<DriveKit::RAIDInfo> raid, bool isMember) {
        DriveSummary summary = minimalSummary();
        summary.bsdName = bsdName;
        summary.id = bsdName;
        summary.raid = std::move(raid);
        summary.isRAIDMember = isMember;
        return summary;
    };
    const DriveKit::RAIDInfo mirrorA{"Mirror", "Mirror", "Online", "Online", 2, std::string("disk12")};
    // Same set name as mirrorA but a different level and state, to show that the name alone
    // decides which group a drive joins.
    const DriveKit::RAIDInfo mirrorD{"Mirror", "Stripe", "Degraded", "Failed", 2, std::string("disk12")};
    const DriveKit::RAIDInfo stripe{"Stripe", "Stripe", "Online", "Online", 3, std::nullopt};
    const auto a = member("disk4", mirrorA, true);
    const auto b = member("disk5", std::nullopt, false);
    const auto c = member("disk6", stripe, true);
    const auto d = member("disk7", mirrorD, true);
    const auto e = member("disk8", std::nullopt, true); // a member whose set could not be found

    const auto groups = RAIDGroup::groups({a, b, c, d, e});
    ASSERT_EQ(groups.size(), 2u);
    // The drive at disk7 joins the first group although the Stripe set came in between, and the
    // group keeps the level and state of its first member: Mirror and Online, not Stripe and
    // Degraded. The two drives without RAID facts are in no group, flagged as member or not.
    EXPECT_EQ(groups[0], (RAIDGroup{"Mirror", "Mirror", "Online", {a, d}}));
    EXPECT_EQ(groups[1], (RAIDGroup{"Stripe", "Stripe", "Online", {c}}));
    EXPECT_TRUE(RAIDGroup::groups({b, e}).empty());
    EXPECT_EQ(RAIDGroup::groups({d}).size(), 1u); // one member seen still forms a group
}
