/*
 * Holds SharedFileScan to the answers of a full JSON parse: each text is read both ways and the
 * results must be equal, refusals included. The texts come from sample records written out
 * compactly and then altered by the rows of changes(), which edit the text and not the records, so
 * malformed input can be tried too. The parse supplies the expected value, and listed() strips it
 * to what a listing keeps. The known drives go through further texts about repeated, unreadable
 * and left-out entries.
 */
#include "Pelloran/rules/model/SharedFileScan.h"

#include "Pelloran/rules/model/KnownDrives.h"
#include "Pelloran/rules/model/SharedState.h"
#include "SampleRecords.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

using namespace Pelloran;
using SampleRecords::fullSummary;
using SampleRecords::minimalSummary;

namespace {

// What the files' readers gave before the scan: the whole document parsed,
// then decoded record by record.
std::optional<SharedState> parsedState(std::string_view text)
{
    // The third argument turns exceptions off: text that is no JSON gives a discarded value, which
    // becomes nullopt here, the same answer as for JSON the decoder refuses. The tests therefore
    // compare whether a text is refused, not why.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    auto state = SharedState::fromJson(document);
    if (!state.ok()) return std::nullopt;
    return std::move(state).value();
}

std::optional<std::map<std::string, KnownDrives::Entry>> parsedKnown(std::string_view text)
{
    // The decoder's count of skipped entries is dropped further down, since the scan gives back a
    // plain map and has no such count to compare.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    auto decoded = KnownDrives::fromJson(document);
    if (!decoded.ok()) return std::nullopt;
    return std::move(decoded.value().known.entries);
}

// What a listing keeps of the same records: all but each drive's health log
// and insight.
DriveSummary listed(DriveSummary drive)
{
    drive.healthLog.clear();
    drive.insight = DriveInsight{};
    return drive;
}

// Empty in, empty out: a text the parse refuses must be refused by a listing too. In the loop,
// overload resolution picks the helper for a single drive, so this does not call itself.
std::optional<SharedState> listed(std::optional<SharedState> state)
{
    if (state) {
        for (auto& drive : state->drives) drive = listed(std::move(drive));
    }
    return state;
}

std::optional<std::map<std::string, KnownDrives::Entry>> listed(std::optional<std::map<std::string, KnownDrives::Entry>> entries)
{
    if (entries) {
        for (auto& [key, entry] : *entries) entry.drive = listed(std::move(entry.drive));
    }
    return entries;
}

// The mix matters to changes(): each replacement needs its key somewhere in the written text, and
// replaced() reports a failure when it finds none. Removing a sample that alone holds such a key
// would break the rows that use it.
std::vector<DriveSummary> everyKindOfDrive()
{
    auto drives = DriveSummary::previewSamples();
    drives.push_back(fullSummary());
    drives.push_back(minimalSummary());
    return drives;
}

SharedState sampleState()
{
    // Whole seconds, because the date is written without a fraction and would otherwise not
    // compare equal after it is read back.
    return SharedState{Support::dateFromUnixSeconds(1'773'144'000), everyKindOfDrive()};
}

KnownDrives sampleKnown()
{
    KnownDrives known;
    std::int64_t seconds = 1'773'000'000;
    for (const auto& drive : everyKindOfDrive()) {
        // emplace leaves an existing key alone, so of two samples with one known key the first
        // stays. The times go up by an hour for each drive, so entries whose dates were exchanged
        // would not compare equal.
        known.entries.emplace(drive.knownKey(), KnownDrives::Entry{drive, Support::dateFromUnixSeconds(seconds)});
        seconds += 3'600;
    }
    return known;
}

std::string replaced(std::string text, std::string_view from, std::string_view to)
{
    // Only the first occurrence is changed, so the later ones stay as written. When the wanted
    // text is absent the test is marked failed but goes on with the text unaltered; without that
    // check a renamed key would silently turn a row into a second copy of "as written".
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Change {
    const char* name;
    std::function<std::string(std::string)> apply;
};

// Ways a stored file can differ from what the application writes: each is
// read by the scan exactly as the parsed document reads it (kept, changed or
// refused).
const std::vector<Change>& changes()
{
    using R = std::function<std::string(std::string)>;
    // Both strings are captured by copy, because the returned function stays in a static table
    // long after this call's arguments are gone.
    const auto replace = [](std::string from, std::string to) -> R {
        return [from, to](std::string text) { return replaced(std::move(text), from, to); };
    };
    // The patterns match compact output only, with no space after a colon. Many rows put a new
    // value in front and let the old one fall under an unknown key, which keeps the JSON well
    // formed: "capacityBytes":500 becomes "capacityBytes":2.5,"zz":500. Others, such as the cut or
    // the trailing comma, break the JSON itself.
    static const std::vector<Change> all{
        {"as written", [](std::string text) { return text; }},
        {"empty", [](std::string) { return std::string(); }},
        {"not an object", [](std::string) { return std::string("[1, 2]"); }},
        {"cut short", [](std::string text) { return text.substr(0, text.size() / 2); }},
        {"trailing text", [](std::string text) { return text + " x"; }},
        {"trailing white space", [](std::string text) { return text + " \n\t\r"; }},
        {"byte order mark", [](std::string text) { return "\xEF\xBB\xBF" + text; }},
        {"partial byte order mark", [](std::string text) { return "\xEF\xBB" + text; }},
        {"newer version", replace("\"version\":1", "\"version\":2")},
        {"newer fractional version", replace("\"version\":1", "\"version\":1.5")},
        {"version as text", replace("\"version\":1", "\"version\":\"9\"")},
        {"version null", replace("\"version\":1", "\"version\":null")},
        {"no version", replace(",\"version\":1", "")},
        {"negative version", replace("\"version\":1", "\"version\":-4")},
        {"unknown keys anywhere", replace("\"bsdName\":", "\"zz\":{\"a\":[1,{\"b\":null}],\"c\":\"\\u00e9\"},\"bsdName\":")},
        {"escaped key", replace("\"bsdName\":", "\"bsd\\u004eame\":")},
        {"escaped text", replace("\"bsdName\":\"disk", "\"bsdName\":\"\\ud83d\\ude00\\n\\\"disk")},
        {"lone surrogate", replace("\"bsdName\":\"disk", "\"bsdName\":\"\\ud83d disk")},
        {"ill-formed UTF-8", replace("\"bsdName\":\"disk", "\"bsdName\":\"\xC0\xAF disk")},
        {"control character", replace("\"bsdName\":\"disk", "\"bsdName\":\"\tdisk")},
        {"repeated key, last counts", replace("\"bsdName\":", "\"bsdName\":\"first\",\"bsdName\":")},
        {"repeated key, bad then good", replace("\"bsdName\":", "\"bsdName\":7,\"bsdName\":")},
        {"repeated key, good then bad", replace("\"capacityBytes\":", "\"capacityBytes\":1,\"capacityBytes\":\"x\",\"zz\":")},
        {"repeated record, second partial", replace("\"insight\":", "\"insight\":{\"general\":[],\"indicators\":[],\"warningTempMinutes\":3},\"zzinsight\":")},
        {"repeated optional, then null", replace("\"capacityBytes\":", "\"score\":null,\"capacityBytes\":")},
        {"required key null", replace("\"capacityBytes\":", "\"capacityBytes\":null,\"zz\":")},
        {"required key missing", replace("\"bsdName\":", "\"bsdNameX\":")},
        {"optional key null", replace("\"capacityBytes\":", "\"usbKey\":null,\"capacityBytes\":")},
        {"integer written as whole double", replace("\"capacityBytes\":", "\"capacityBytes\":2.0e3,\"zz\":")},
        {"integer with a fraction", replace("\"capacityBytes\":", "\"capacityBytes\":2.5,\"zz\":")},
        {"integer beyond 64 bits", replace("\"capacityBytes\":", "\"capacityBytes\":18446744073709551616,\"zz\":")},
        {"unsigned beyond signed", replace("\"capacityBytes\":", "\"capacityBytes\":9223372036854775808,\"zz\":")},
        {"negative where unsigned", replace("\"capacityBytes\":", "\"dataErrors\":-1,\"capacityBytes\":")},
        {"number too large", replace("\"capacityBytes\":", "\"zz\":1e400,\"capacityBytes\":")},
        {"number too small", replace("\"capacityBytes\":", "\"zz\":1e-400,\"capacityBytes\":")},
        {"number text", replace("\"capacityBytes\":", "\"capacityBytes\":\"12\",\"zz\":")},
        {"boolean as number", replace("\"isRAIDMember\":", "\"isRAIDMember\":0,\"zz\":")},
        {"unknown kind", replace("\"kind\":\"", "\"kind\":\"zz")},
        {"unknown tier", replace("\"tier\":\"", "\"tier\":\"zz")},
        {"null in a list", replace("\"findings\":[", "\"findings\":[null,")},
        {"number in a text list", replace("\"disksOnTop\":[", "\"disksOnTop\":[1,")},
        {"list as object", replace("\"volumes\":[", "\"volumes\":{},\"zz\":[")},
        {"bad health row", replace("\"healthLog\":[", "\"healthLog\":[{\"label\":1},")},
        {"indicator status out of range", replace("\"status\":", "\"status\":5,\"zz\":")},
        {"self-test outcome unknown", replace("\"selfTests\":[", "\"selfTests\":[{\"kind\":1,\"outcome\":99,\"powerOnHours\":2},")},
        {"self-test kind out of range", replace("\"selfTests\":[", "\"selfTests\":[{\"kind\":256,\"outcome\":0,\"powerOnHours\":2},")},
        {"forecast not an object", replace("\"forecast\":", "\"forecast\":[],\"zz\":")},
        {"forecast confidence unknown", replace("\"confidence\":\"", "\"confidence\":\"zz")},
        {"forecast years as integers", replace("\"highYears\":", "\"highYears\":7,\"zz\":")},
        {"history tier unknown", replace("\"held\":", "\"tier\":\"zz\",\"held\":")},
        {"S.M.A.R.T. status unknown", replace("\"smartStatus\":\"", "\"smartStatus\":\"zz")},
        {"S.M.A.R.T. status null", replace("\"smartStatus\":", "\"smartStatus\":null,\"zz\":")},
        {"date unreadable", replace("\"date\":\"", "\"date\":\"x")},
        {"no drives", replace("\"drives\":", "\"zz\":")},
        {"deep unknown value", replace("\"bsdName\":", "\"zz\":" + std::string(5000, '[') + std::string(5000, ']') + ",\"bsdName\":")},
        {"trailing comma in a record", replace("\"bsdName\":", "\"zz\":{\"a\":1,},\"bsdName\":")},
    };
    return all;
}

} // namespace

// The scan gives the very records the parsed document gave, in every case;
// a listing takes or refuses the same texts and keeps all but the health logs
// and insights.
TEST(SharedFileScan, ReadsTheSharedStateAsTheParsedDocumentDoes)
{
    using SharedFileScan::Keep;
    const auto state = sampleState();
    const std::string compact = state.toJson().dump();
    // Fatal, since the altered texts below mean little if the unaltered one is not read. The
    // indented form after it covers white space between tokens, which the compact text lacks.
    ASSERT_EQ(SharedFileScan::sharedState(compact), state);
    ASSERT_EQ(SharedFileScan::sharedState(state.toJson().dump(4)), state);
    ASSERT_NE(listed(state), state); // the sample has health logs and insights to leave out

    int kept = 0;
    for (const auto& change : changes()) {
        const std::string text = change.apply(compact);
        // For a refused text this is nullopt, and listed() passes that on, so one value checks
        // acceptance as well as content.
        const auto expected = parsedState(text);
        EXPECT_EQ(SharedFileScan::sharedState(text), expected) << change.name;
        EXPECT_EQ(SharedFileScan::sharedState(text, Keep::listing), listed(expected)) << change.name;
        if (expected) ++kept;
    }
    EXPECT_GT(kept, 5); // the table holds accepted changes, not only refused ones
}

TEST(SharedFileScan, ReadsTheKnownDrivesAsTheParsedDocumentDoes)
{
    const auto known = sampleKnown();
    const std::string compact = known.toJson().dump();
    ASSERT_EQ(SharedFileScan::knownDrives(compact), known.entries);

    for (const auto& change : changes()) {
        // These two rows look for keys of the shared state, a date and the drives list; where the
        // known-drives text lacks them, replaced() would report a failure.
        if (std::string(change.name).starts_with("date") || std::string(change.name).starts_with("no drives")) continue;
        const std::string text = change.apply(compact);
        EXPECT_EQ(SharedFileScan::knownDrives(text), parsedKnown(text)) << change.name;
        EXPECT_EQ(SharedFileScan::knownDrives(text, SharedFileScan::Keep::listing), listed(parsedKnown(text)))
            << change.name;
    }

    // An entry that does not read is left out; the others stay. Of an entry
    // given twice the last counts, read or not.
    const std::string entries = "\"entries\":{";
    const std::string good = known.entries.begin()->second.toJson().dump();
    const std::string firstKey = "\"" + known.entries.begin()->first + "\":";
    // Several rows are used again by their index further down, so new ones belong at the end. Row
    // 0 adds an entry with an empty drive, rows 2 and 3 put an unreadable value before the first
    // key's real one, and row 9 puts it after the last entry. Rows 5 to 8 move the real map under
    // zz and leave entries as a list, null, an empty object or missing.
    const std::string texts[] = {
        replaced(compact, entries, entries + "\"bad\":{\"lastSeen\":\"2026-01-01T00:00:00Z\",\"drive\":{}},"),
        replaced(compact, entries, entries + "\"bad\":{\"drive\":" + good + "},"),
        replaced(compact, entries, entries + firstKey + "7,"),
        replaced(compact, firstKey, firstKey + "7," + firstKey),
        replaced(compact, firstKey, "\"zz\":" + good + "," + firstKey + "{}, \"zy\":"),
        replaced(compact, entries, "\"entries\":[],\"zz\":{"),
        replaced(compact, entries, "\"entries\":null,\"zz\":{"),
        replaced(compact, entries, "\"entries\":{},\"zz\":{"),
        replaced(compact, entries, "\"zz\":{"),
        replaced(compact, "},\"version\"", "," + firstKey + "7},\"version\""),
    };
    for (const auto& text : texts) {
        EXPECT_EQ(SharedFileScan::knownDrives(text), parsedKnown(text)) << text;
        EXPECT_EQ(SharedFileScan::knownDrives(text, SharedFileScan::Keep::listing), listed(parsedKnown(text))) << text;
    }
    EXPECT_EQ(SharedFileScan::knownDrives(texts[0])->size(), known.entries.size());

    // Entries left out are passed over unread, even when they would not read;
    // the answer is the whole one without them.
    const std::vector<std::string> leaveOut{known.entries.begin()->first, "bad", "not there"};
    // The unaltered text, one with an unreadable "bad" and one with the first key given twice:
    // skipping by key has to cover both occurrences of the last.
    for (const auto& text : {compact, texts[0], texts[3]}) {
        auto expected = parsedKnown(text);
        ASSERT_TRUE(expected) << text;
        // Erasing after a full read gives the wanted answer independently of the scan. A key that
        // is not there erases nothing, so it must make no difference to the scan either.
        for (const auto& key : leaveOut) expected->erase(key);
        EXPECT_EQ(SharedFileScan::knownDrives(text, SharedFileScan::Keep::whole, leaveOut), expected) << text;
    }
    // Three braces open and two close. The one entry is to be skipped, yet the text must still be
    // refused: leaving an entry out does not end the check of the document around it.
    EXPECT_EQ(SharedFileScan::knownDrives("{\"entries\":{\"bad\":{}}", SharedFileScan::Keep::whole, leaveOut),
              std::nullopt); // still no JSON
    // In row 2 the order is 7, then the real entry, so the key survives; in row 9 the 7 comes last
    // and takes the key away, though a readable entry stood before it.
    EXPECT_TRUE(SharedFileScan::knownDrives(texts[2])->contains(known.entries.begin()->first));
    EXPECT_FALSE(SharedFileScan::knownDrives(texts[9])->contains(known.entries.begin()->first));
}
