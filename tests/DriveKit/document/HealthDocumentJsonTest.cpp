/*
 * Checks how HealthDocument is written as JSON and read back. Most tests take a fixture, minimal()
 * or full(), write it with json() or toJson(), then either compare the text or alter the JSON and
 * read it again with read() or fromJson(). Reading failures are told apart by kind: text that does
 * not parse, JSON that is not an object, a newer schema version, and a member that is invalid. The
 * tests of refusal change one thing in an otherwise valid document where they can, so that the
 * failure can only come from that change.
 */
#include "DriveKit/document/HealthDocument.h"

#include "DocumentFixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace DriveKit;
using namespace DocumentFixtures;
using Json = nlohmann::json;
using Kind = HealthDocument::ReadFailure::Kind;

namespace {

// A failure is recorded but does not stop the calling test, which goes on with an empty string.
// The ternary in the message keeps error() from being called on a result that succeeded.
std::string written(const HealthDocument& document)
{
    auto text = document.json();
    EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.error().description);
    return text.ok() ? text.value() : std::string();
}

// As with written(), a failure is recorded and the caller goes on, here with a default document.
// The text is added to the message so that the refused JSON can be seen.
HealthDocument readBack(const std::string& text)
{
    auto read = HealthDocument::read(text);
    EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().description) << "\n" << text;
    return read.ok() ? read.value() : HealthDocument{};
}

} // namespace

TEST(HealthDocumentJson, MinimalDocumentIsWrittenExactly)
{
    // Absent members are left out (never null), empty lists are [] and empty
    // figures {}, keys are sorted at every level, the device path keeps its
    // slashes and non-ASCII characters are written as they are.
    const std::string expected = R"({
  "drive": {
    "capacityBytes": 0,
    "connection": "SD card",
    "device": "/dev/disk5",
    "kind": "sdCard",
    "name": "SD card",
    "volumes": []
  },
  "figures": {},
  "generatedAt": "2026-03-01T09:30:00Z",
  "generator": {
    "name": "Pelloran",
    "version": "1.0"
  },
  "health": {
    "findings": [],
    "line": "SD cards don’t report health data, so there’s no health score.",
    "readOnly": false,
    "tier": "limited",
    "title": "SD cards don't report health data."
  },
  "indicators": [],
  "reading": {
    "description": "The card in the Mac's built-in SD reader.",
    "method": "none"
  },
  "schemaVersion": 1,
  "selfTests": [],
  "smartStatus": "notSupported"
})";
    // The whole text is compared, so the two-space indentation and the lack of a final newline are
    // fixed here too.
    EXPECT_EQ(written(minimal()), expected);
}

TEST(HealthDocumentJson, FullDocumentKeepsEveryMemberAndRoundTrips)
{
    const HealthDocument document = full();
    const std::string text = written(document);
    // Sorted keys: a member of the top level and of a nested record each in order.
    EXPECT_LT(text.find("\"benchmark\""), text.find("\"checkedAt\""));
    // npos is the largest size_t value, so a key on the left that was not written makes these
    // comparisons fail.
    EXPECT_LT(text.find("\"checkedAt\""), text.find("\"drive\""));
    // Tests only that the key is there: find gives npos, which is greater than size(), when it is
    // not.
    EXPECT_LT(text.find("\"surfaceScan\""), text.size());
    EXPECT_LT(text.find("\"averageMBps\""), text.find("\"blockSize\""));
    EXPECT_NE(text.find("\"serial\": \"\u2022\u2022\u2022\u20225678\""), std::string::npos);
    EXPECT_NE(text.find("\"text\": \"1\u20133 years\""), std::string::npos);
    // This is 2^64 - 1, the largest unsigned 64-bit value. Passing it through a double, with 53
    // bits of precision, would round it to 18446744073709551616.
    EXPECT_NE(text.find("\"dataWrittenBytes\": 18446744073709551615"), std::string::npos);
    EXPECT_NE(text.find("18446744073709551615\n"), std::string::npos); // the unreadable block, in full
    EXPECT_NE(text.find("\"sequentialReadMBps\": 412.3"), std::string::npos);
    EXPECT_EQ(text.find("\\u"), std::string::npos);
    EXPECT_EQ(text.find("\\/"), std::string::npos);
    // Searches the whole text, not just values, so no text in full() may contain the word null.
    EXPECT_EQ(text.find("null"), std::string::npos);

    const HealthDocument back = readBack(text);
    EXPECT_EQ(back, document);
    EXPECT_EQ(back.figures.dataWrittenBytes, 18'446'744'073'709'551'615u);
    EXPECT_EQ(back.selfTests.at(0).failingLBA, 0x00ABCDEFu);
    // Writing what was read gives the same bytes, so a document does not drift over repeated
    // trips.
    EXPECT_EQ(written(back), text);
}

TEST(HealthDocumentJson, MinimalDocumentRoundTrips)
{
    const HealthDocument back = readBack(written(minimal()));
    EXPECT_EQ(back, minimal());
    // Equality with minimal() alone would not show that these are unset, since it would also hold
    // if the fixture set them.
    EXPECT_FALSE(back.checkedAt);
    EXPECT_FALSE(back.benchmark);
    EXPECT_FALSE(back.surfaceScan);
    EXPECT_FALSE(back.health.score);
    EXPECT_FALSE(back.health.forecast);
    EXPECT_EQ(back.figures, HealthDocument::Figures{});
}

TEST(HealthDocumentJson, TextsEscapeOnlyWhatJSONRequires)
{
    HealthDocument document = minimal();
    // The name holds a real tab, real quotes and one backslash. The raw string below expects each
    // as a two-character escape, while the trip back must restore the single characters.
    document.drive.name = "Tab\there \"quoted\" back\\slash";
    const std::string text = written(document);
    EXPECT_NE(text.find(R"("name": "Tab\there \"quoted\" back\\slash")"), std::string::npos);
    EXPECT_EQ(readBack(text).drive.name, document.drive.name);
}

TEST(HealthDocumentJson, DatesAreWrittenInWholeSeconds)
{
    HealthDocument document = minimal();
    // The fraction is cut off, not rounded: 09:30:00.750 is written as 09:30:00, where rounding
    // would give 09:30:01.
    document.generatedAt = at("2026-03-01T09:30:00Z") + std::chrono::milliseconds(750);
    const std::string text = written(document);
    EXPECT_NE(text.find("\"generatedAt\": \"2026-03-01T09:30:00Z\""), std::string::npos);
    const HealthDocument back = readBack(text);
    // The 750 milliseconds are lost in the text, so a document equals its copy read back only if
    // its dates are in whole seconds.
    EXPECT_NE(back, document);
    EXPECT_EQ(back.generatedAt, at("2026-03-01T09:30:00Z"));
}

TEST(HealthDocumentJson, ValuesThatAreNotFiniteCannotBeWritten)
{
    // JSON has no form for infinity or NaN, and nlohmann::json would write them as null, so json()
    // has to fail instead of losing the value unnoticed.
    for (const double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()}) {
        HealthDocument document = full();
        document.health.forecast->highYears = bad;
        const auto text = document.json();
        ASSERT_FALSE(text.ok());
        // The error gives the dotted path from the top of the document, so the one bad number can
        // be found.
        EXPECT_NE(text.error().description.find("health.forecast.highYears"), std::string::npos)
            << text.error().description;
        // One document that cannot be written fails the whole list; minimal() is not written on
        // its own.
        EXPECT_FALSE(HealthDocument::json({minimal(), document}).ok());
    }
}

TEST(HealthDocumentJson, ListsOfDocuments)
{
    // The fallback "?" can't be mistaken for the expected output, so a failed write shows up as a
    // mismatch.
    EXPECT_EQ(HealthDocument::json({}).valueOr("?"), "[]");

    const auto list = HealthDocument::json({minimal(), full()});
    ASSERT_TRUE(list.ok());
    const Json parsed = Json::parse(list.value());
    ASSERT_TRUE(parsed.is_array());
    ASSERT_EQ(parsed.size(), 2u);
    // Each element of the list is a complete document in itself and can be read with fromJson.
    EXPECT_EQ(HealthDocument::fromJson(parsed[1]).valueOr(HealthDocument{}), full());

    // A list is not a document.
    const auto read = HealthDocument::read(list.value());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, Kind::notAnObject);
}

TEST(HealthDocumentJson, BytesThatAreNotJSONAreRefused)
{
    // Covers empty input, plain words, an object cut off before its closing brace, and bytes that
    // are not UTF-8 in front of an otherwise valid object.
    for (const char* text : {"", "not json", "{\"schemaVersion\": 1", "\xFF\xFE{}"}) {
        const auto read = HealthDocument::read(text);
        ASSERT_FALSE(read.ok()) << text;
        EXPECT_EQ(read.error().kind, Kind::notJSON) << text;
    }
    // These all parse as JSON, an array, a number, a string and null, so they must be reported as
    // a wrong top-level type and not as a parsing failure.
    for (const char* text : {"[]", "1", "\"health\"", "null"}) {
        const auto read = HealthDocument::read(text);
        ASSERT_FALSE(read.ok()) << text;
        EXPECT_EQ(read.error().kind, Kind::notAnObject) << text;
    }
}

TEST(HealthDocumentJson, NewerSchemaVersionsAreRefused)
{
    // Only the version differs from a valid document, so the refusal can't be due to another
    // member.
    Json json = full().toJson();
    json["schemaVersion"] = 2;
    auto read = HealthDocument::fromJson(json);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, Kind::newerSchemaVersion);
    EXPECT_NE(read.error().description.find("schema version 2"), std::string::npos) << read.error().description;

    // Whatever else a newer document holds, its version is what is told.
    read = HealthDocument::read(R"({"schemaVersion": 7, "drive": "a new shape"})");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, Kind::newerSchemaVersion);

    // Older versions are read and kept as they are.
    json["schemaVersion"] = 0;
    const auto older = HealthDocument::fromJson(json);
    ASSERT_TRUE(older.ok()) << older.error().description;
    EXPECT_EQ(older->schemaVersion, 0);
    // Version 0 is written back as 0; neither reading nor writing raises it to the current
    // version.
    EXPECT_NE(written(older.value()).find("\"schemaVersion\": 0"), std::string::npos);
}

namespace {

// One change to the JSON of the full document and what reading it should give.
struct Mutation {
    const char* name;
    const char* pointer;             // JSON pointer to the member changed
    // std::nullopt and Json() are different: the first takes the key out, the second is a value
    // that holds null and is put in the member's place.
    std::optional<Json> value;       // the new value; nothing removes the member
    bool reads;                      // reading succeeds
    // Left empty in rows that need no more than the outcome; the loop tests it before calling.
    std::function<void(const HealthDocument&)> check = nullptr; // further checks when it reads
};

} // namespace

TEST(HealthDocumentJson, ReadingIsStrict)
{
    // JSON text can't express infinity, but a Json value in memory can hold it, so fromJson must
    // refuse it itself and can't leave that to the parser.
    const double infinity = std::numeric_limits<double>::infinity();
    // The number rows sit on the edges of their types. A failing LBA of 4294967295 is 2^32 - 1 and
    // fits in 32 bits, while 4294967296 is one too many. The refused capacity,
    // 9223372036854775808, is 2^63, one above the signed 64-bit maximum. A plain nlohmann
    // conversion would turn 88.5 into 88, so fractions have to be caught before converting. An
    // integer is accepted for a floating member, though: 400 reads as 400.0. The date with an
    // offset is the same moment as the fixture's: 10:30 at +01:00 is 09:30 UTC.
    const std::vector<Mutation> mutations{
        // Required members: missing or null fails; optional ones read as absent.
        {"reading missing", "/reading", std::nullopt, false},
        {"reading null", "/reading", Json(), false},
        {"figures missing", "/figures", std::nullopt, false},
        {"volumes missing", "/drive/volumes", std::nullopt, false},
        {"findings missing", "/health/findings", std::nullopt, false},
        {"selfTests missing", "/selfTests", std::nullopt, false},
        {"schemaVersion missing", "/schemaVersion", std::nullopt, false},
        {"surfaceScan null", "/surfaceScan", Json(), true,
         [](const HealthDocument& d) { EXPECT_FALSE(d.surfaceScan); }},
        {"checkedAt null", "/checkedAt", Json(), true, [](const HealthDocument& d) { EXPECT_FALSE(d.checkedAt); }},
        {"score null", "/health/score", Json(), true, [](const HealthDocument& d) { EXPECT_FALSE(d.health.score); }},
        {"transferMode null", "/drive/transferMode", Json(), true,
         [](const HealthDocument& d) { EXPECT_FALSE(d.drive.transferMode); }},
        {"failingLBA missing", "/selfTests/0/failingLBA", std::nullopt, true,
         [](const HealthDocument& d) { EXPECT_FALSE(d.selfTests[0].failingLBA); }},
        // Enumerations: exactly a case's text.
        {"tier unknown", "/health/tier", Json("unknown"), false},
        {"tier capitalised", "/health/tier", Json("Healthy"), false},
        {"tier limited", "/health/tier", Json("limited"), true,
         [](const HealthDocument& d) { EXPECT_EQ(d.health.tier, HealthDocument::Tier::limited); }},
        {"kind in other capitals", "/drive/kind", Json("internalSsd"), false},
        {"kind internalSSD", "/drive/kind", Json("internalSSD"), true,
         [](const HealthDocument& d) { EXPECT_EQ(d.drive.kind, HealthDocument::DriveKind::internalSSD); }},
        {"status capitalised", "/indicators/0/status", Json("OK"), false},
        {"method unknown", "/reading/method", Json("usbSMART"), false},
        {"smartStatus capitalised", "/smartStatus", Json("Verified"), false},
        {"scan mode capitalised", "/surfaceScan/mode", Json("Quick"), false},
        {"scan mode full", "/surfaceScan/mode", Json("full"), true,
         [](const HealthDocument& d) { EXPECT_EQ(d.surfaceScan->mode, SurfaceScan::Mode::full); }},
        // Types.
        {"schemaVersion as text", "/schemaVersion", Json("1"), false},
        {"capacity as text", "/drive/capacityBytes", Json("1000"), false},
        {"readOnly as a number", "/health/readOnly", Json(0), false},
        {"name as a number", "/drive/name", Json(5), false},
        {"volume as a number", "/drive/volumes", Json::array({1}), false},
        {"selfTests as text", "/selfTests", Json("none"), false},
        {"forecast years as text", "/health/forecast/lowYears", Json("1"), false},
        {"speed as an integer", "/benchmark/sequentialReadMBps", Json(400), true,
         [](const HealthDocument& d) { EXPECT_EQ(d.benchmark->sequentialReadMBps, 400.0); }},
        {"speed infinite", "/benchmark/sequentialReadMBps", Json(infinity), false},
        // Integer ranges and fractions.
        {"fraction in an integer", "/health/score", Json(88.5), false},
        {"fraction in hours", "/figures/powerOnHours", Json(1.5), false},
        {"negative data written", "/figures/dataWrittenBytes", Json(-1), false},
        {"failing LBA above 32 bits", "/selfTests/0/failingLBA", Json(4'294'967'296u), false},
        {"failing LBA at 32 bits", "/selfTests/0/failingLBA", Json(4'294'967'295u), true,
         [](const HealthDocument& d) { EXPECT_EQ(d.selfTests[0].failingLBA, 4'294'967'295u); }},
        {"negative unreadable block", "/surfaceScan/unreadableBlocks", Json::array({-1}), false},
        {"capacity above 64 bits signed", "/drive/capacityBytes", Json(9'223'372'036'854'775'808u), false},
        // Dates.
        {"date with fractions", "/generatedAt", Json("2026-03-01T09:30:00.500Z"), false},
        {"date in words", "/generatedAt", Json("yesterday"), false},
        {"benchmark date missing", "/benchmark/date", std::nullopt, false},
        {"date with an offset", "/generatedAt", Json("2026-03-01T10:30:00+01:00"), true,
         [](const HealthDocument& d) { EXPECT_EQ(d.generatedAt, at("2026-03-01T09:30:00Z")); }},
        // Keys no record defines are ignored at every level.
        {"extra top-level key", "/extra", Json({{"anything", 1}}), true,
         [](const HealthDocument& d) { EXPECT_EQ(d, full()); }},
        {"extra key in drive", "/drive/colour", Json("blue"), true,
         [](const HealthDocument& d) { EXPECT_EQ(d, full()); }},
        {"extra key in a transfer mode", "/drive/transferMode/lanes", Json(4), true,
         [](const HealthDocument& d) { EXPECT_EQ(d, full()); }},
        {"extra key in a self-test", "/selfTests/1/note", Json(nullptr), true,
         [](const HealthDocument& d) { EXPECT_EQ(d, full()); }},
    };

    for (const auto& mutation : mutations) {
        SCOPED_TRACE(mutation.name);
        // Built anew for each row, so that one row's change can't affect the next.
        Json json = full().toJson();
        const Json::json_pointer pointer(mutation.pointer);
        if (mutation.value) {
            // Indexing with a pointer creates an object key that does not exist yet, which is how
            // the rows for extra keys add theirs.
            json[pointer] = *mutation.value;
        } else {
            // Erasing works on the parent: for "/drive/volumes" it removes "volumes" from the
            // object at "/drive", and for "/reading" the parent is the whole document. The last
            // part is used as a key, so a row that removes something must name an object member,
            // not an array index.
            json[pointer.parent_pointer()].erase(pointer.back());
        }
        const auto read = HealthDocument::fromJson(json);
        // On a mismatch the message gives the reading error, or "read" when a change that should
        // be refused was accepted.
        EXPECT_EQ(read.ok(), mutation.reads) << (read.ok() ? "read" : read.error().description);
        if (read.ok() && mutation.check) mutation.check(read.value());
        if (!read.ok()) {
            // A missing or mistyped schemaVersion also counts as invalid; the kind for newer
            // versions is kept for a number that is too high.
            EXPECT_EQ(read.error().kind, Kind::invalid);
        }
    }
}

TEST(HealthDocumentJson, ErrorsNameTheWayToTheFailingValue)
{
    Json json = full().toJson();
    // The failing value lies two levels down, and the description must name both the outer record
    // and the quoted key.
    json["drive"]["transferMode"]["current"] = 10;
    auto read = HealthDocument::fromJson(json);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().description.find("drive"), std::string::npos) << read.error().description;
    EXPECT_NE(read.error().description.find("\"current\""), std::string::npos) << read.error().description;

    json = full().toJson();
    // The index in the message counts from zero, so selfTests[1] is the second self-test.
    json["selfTests"][1]["powerOnHours"] = "long";
    read = HealthDocument::fromJson(json);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().description.find("selfTests[1]"), std::string::npos) << read.error().description;
    EXPECT_NE(read.error().description.find("\"powerOnHours\""), std::string::npos) << read.error().description;
}

TEST(HealthDocumentJson, NumbersTooLargeForADoubleAreRefused)
{
    // The change is made in the text because a Json number held as a double could not carry 1e999;
    // the largest double is about 1.8e308.
    std::string text = written(full());
    const std::string speed = "\"sequentialReadMBps\": 412.3";
    // This local name hides the fixture function at() for the rest of the test.
    const auto at = text.find(speed);
    // Must stop the test when the speed is not found, since replace throws std::out_of_range for a
    // position of npos. The search text has to match the figure in full() exactly.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, speed.size(), "\"sequentialReadMBps\": 1e999");
    // Only the refusal is checked, not its kind, so it may come from the parser or from the
    // member's own check.
    EXPECT_FALSE(HealthDocument::read(text).ok());
}
