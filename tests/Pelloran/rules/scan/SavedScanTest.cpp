/*
 * Pins down how saved scans are filed, replaced, found again and stored. SavedScan::of turns a
 * drive, the drives listed with it, a date and a result into an entry with its own driveKey;
 * SavedScans::merging decides whether that entry displaces an older one, and lastScan looks it up
 * for a drive and the present list. The list counts on both sides, because a serial shown in
 * another row no longer singles out one drive. Decoding and ScanLog then cover damaged entries and
 * files.
 */
#include "Pelloran/rules/scan/ScanLog.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include "TestSupport/TestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Pelloran;
using DriveKit::SurfaceScan::Result;

namespace {

// Dates are offsets from one fixed instant, so the order of scans never depends on the clock.
Support::Date at(int seconds) { return Support::Date{} + std::chrono::seconds(1'800'000'000 + seconds); }

// Sizes and times are constant, so two results differ only in what the caller passes. The counts
// need not agree with each other: a case may list an unreadable block with no failed read.
Result result(std::int64_t planned, std::int64_t done, std::int64_t slow = 0, std::int64_t failed = 0,
              std::vector<std::uint64_t> unreadable = {})
{
    Result r;
    r.totalBlocks = 1000;
    r.readsPlanned = planned;
    r.readsDone = done;
    r.slowReads = slow;
    r.failedReads = failed;
    r.unreadable = std::move(unreadable);
    r.bytesRead = 4096;
    r.seconds = 2;
    return r;
}

// Fills an entry by hand, without a serial, signature or place, for the tests of merging and
// storing. Tests that look up a drive's scan build entries with SavedScan::of instead.
SavedScan scan(std::string key, Result r, int when = 0)
{
    SavedScan saved;
    saved.driveKey = key;
    saved.driveName = "Drive " + key;
    saved.model = "Model";
    saved.date = at(when);
    saved.result = std::move(r);
    return saved;
}

// An id equal to the bsd name stands for a drive that reports no serial; a different id is its
// serial.
DriveSummary drive(std::string id, std::string bsd, std::optional<std::string> signature = {},
                   std::optional<std::string> usbKey = {})
{
    DriveSummary summary;
    summary.id = std::move(id);
    summary.bsdName = std::move(bsd);
    summary.usbSignature = std::move(signature);
    summary.usbKey = std::move(usbKey);
    return summary;
}

// Returns the whole file as text, or an empty string when it can't be opened.
std::string read(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// A finished scan gives way to another finished one, or to an unfinished one that found something:
// a slow read, a failed read or an unreadable block. An unfinished clean scan proves less than the
// finished one it would displace.
TEST(SavedScans, ReplaceRule)
{
    struct Case {
        const char* name;
        Result old;
        Result incoming;
        bool replaces;
    };
    // The old and incoming results differ in each case, even where both are finished: there the
    // old one has 2 slow reads. Equal results would make a replacement impossible to see.
    const std::vector<Case> cases = {
        {"unfinished and clean keeps a finished scan", result(8, 8), result(8, 3), false},
        {"unfinished with a slow read replaces", result(8, 8), result(8, 3, 1), true},
        {"unfinished with an unreadable block replaces", result(8, 8), result(8, 3, 0, 0, {77}), true},
        {"unfinished with a failed read replaces", result(8, 8), result(8, 3, 0, 1), true},
        {"finished replaces finished", result(8, 8, 2), result(8, 8), true},
        {"unfinished replaces unfinished", result(8, 2, 1), result(8, 1), true},
        {"a scan that planned nothing is unfinished", result(8, 8), result(0, 0), false},
    };
    for (const auto& c : cases) {
        std::map<std::string, SavedScan> before{{"k", scan("k", c.old)}};
        const auto after = SavedScans::merging(scan("k", c.incoming, 5), before);
        EXPECT_EQ(after.at("k").result == c.incoming, c.replaces) << c.name;
    }
}

// Sixteen drives are the most that are kept; a further one pushes out the entry with the oldest
// date.
TEST(SavedScans, SeventeenthDriveDropsTheOldest)
{
    std::map<std::string, SavedScan> byDrive;
    for (int index = 0; index < 16; ++index) {
        // Dates run against the order of insertion: d0 is at 100 and d15, added last, at 85.
        // Dropping the entry added first would therefore remove the wrong drive and fail below.
        byDrive = SavedScans::merging(scan("d" + std::to_string(index), result(4, 4), 100 - index), byDrive);
    }
    ASSERT_EQ(byDrive.size(), 16u);
    byDrive = SavedScans::merging(scan("new", result(4, 4), 200), byDrive);
    EXPECT_EQ(byDrive.size(), 16u);
    EXPECT_TRUE(byDrive.count("new"));
    EXPECT_FALSE(byDrive.count("d15")) << "d15 is dated oldest";
    EXPECT_TRUE(byDrive.count("d14"));
}

TEST(SavedScans, FileKeysAndLookUp)
{
    // The id differs from the bsd name, so it serves as the serial and is the file key by itself.
    const DriveSummary serial = drive("SER1", "disk4");
    EXPECT_EQ(SavedScan::fileKey(serial, {serial}), "SER1");
    DriveSummary stick = drive("disk6", "disk6", "05AC:1:2", "loc-2");
    stick.kind = DriveSummary::Kind::usb;
    EXPECT_EQ(SavedScan::fileKey(stick, {stick}), "usb:05AC:1:2 loc-2") << "no serial: the signature and the port";

    SavedScans saved;
    saved.byDrive["SER1"] = SavedScan::of(serial, {serial}, at(0), result(4, 4));
    EXPECT_TRUE(saved.lastScan(serial, {serial}));
    // Filed under the id but recorded for another serial: not this drive's.
    saved.byDrive["SER1"].serial = "SER2";
    // The key still matches, so this shows that lookup also compares the serial recorded inside
    // the entry.
    EXPECT_FALSE(saved.lastScan(serial, {serial}));

    const SavedScan ofStick = SavedScan::of(stick, {stick}, at(0), result(4, 4));
    saved.byDrive[ofStick.driveKey] = ofStick;
    // The place is the drive's usbKey, the row it was scanned in. It is what lets a drive without
    // a serial be found again.
    EXPECT_EQ(ofStick.place, "loc-2");
    EXPECT_TRUE(saved.lastScan(stick, {stick}));
    // Same port but another signature: something else is plugged in there now, so the stick's scan
    // must not appear.
    EXPECT_FALSE(saved.lastScan(drive("disk6", "disk6", "05AC:9:9", "loc-2"), {stick}));
}

// A USB signature names an enclosure model and a size, never a drive: every
// identical enclosure with an identical drive has it. A saved scan is a
// drive's when its serial is the drive's; without one on either side, only
// when the signature and the row (the port) are the drive's too, and never
// when the scanned drive's serial is listed in another row.
TEST(SavedScans, ASignatureAloneNamesNoDrive)
{
    const std::string signature = "152D:0578:4000787030016";
    const auto usb = [&](std::string id, std::string bsd, std::string port) {
        DriveSummary shown = drive(std::move(id), std::move(bsd), signature, std::move(port));
        shown.kind = DriveSummary::Kind::usb;
        shown.model = "WDC WD40EFRX-68N32N0";
        return shown;
    };
    const DriveSummary first = usb("disk7", "disk7", "336592896-4000787030016");
    const DriveSummary second = usb("disk10", "disk10", "337641472-4000787030016");
    const DriveSummary third = usb("disk11", "disk11", "338690048-4000787030016");
    // The first drive in its original port after its serial became known: the port and signature
    // are unchanged, only the id differs.
    const DriveSummary firstChecked = usb("WD-WCC7K7654321", "disk7", "336592896-4000787030016");
    const DriveSummary firstMoved = usb("disk12", "disk12", "339738624-4000787030016");
    const DriveSummary firstCheckedMoved = usb("WD-WCC7K7654321", "disk12", "339738624-4000787030016");
    // Two rows with one serial: it can't tell these drives apart, so the port has to decide.
    const DriveSummary twinA = usb("WD-WCC7K1234567", "disk13", "340787200-4000787030016");
    const DriveSummary twinB = usb("WD-WCC7K1234567", "disk14", "341835776-4000787030016");
    // Holds the drive and list at scan time, then the drive and list at lookup. Both lists are
    // needed: the same drive and entry can match or not depending on which other rows show the
    // serial.
    struct Case {
        const char* what;
        DriveSummary scanned;
        std::vector<DriveSummary> listedThen;
        DriveSummary asked;
        std::vector<DriveSummary> listedNow;
        bool shown;
    };
    const Case cases[] = {
        {"another drive in an identical enclosure", first, {first}, second, {first, second, third}, false},
        {"the third identical one", first, {first}, third, {first, second, third}, false},
        {"the scanned drive in its port", first, {first}, first, {first, second}, true},
        {"the scanned drive in its port, checked since", first, {first}, firstChecked, {firstChecked}, true},
        {"the scanned drive in another port, without its serial", first, {first}, firstMoved, {firstMoved}, false},
        {"a serial follows its drive to another port", firstChecked, {firstChecked}, firstCheckedMoved,
         {firstCheckedMoved}, true},
        {"its port without a serial, while the serial is listed elsewhere", firstChecked, {firstChecked}, first,
         {first, firstCheckedMoved}, false},
        {"twins that report one serial: the twin scanned", twinA, {twinA, twinB}, twinA, {twinA, twinB}, true},
        {"twins that report one serial: the other twin", twinA, {twinA, twinB}, twinB, {twinA, twinB}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SavedScans saved;
        const SavedScan entry = SavedScan::of(c.scanned, c.listedThen, at(0), result(4, 4, 0, 3, {4000542197}));
        saved.byDrive[entry.driveKey] = entry;
        // The entry goes through JSON before lookup, so losing the serial, signature or place in
        // storage would show up here as a wrong match.
        const auto decoded = SavedScans::decode(saved.toJson());
        ASSERT_TRUE(decoded.ok());
        const auto found = decoded.value().scans.lastScan(c.asked, c.listedNow);
        EXPECT_EQ(found.has_value(), c.shown);
    }

    // Identical drives scanned in turn keep a scan each.
    std::map<std::string, SavedScan> byDrive;
    // Filing by signature or serial alone would make the second drive of each pair overwrite the
    // first, leaving two entries instead of four. The failed reads 3, 0, 1 and 0 show that each
    // drive gets its own scan back.
    byDrive = SavedScans::merging(SavedScan::of(first, {first, second}, at(0), result(4, 4, 0, 3)), byDrive);
    byDrive = SavedScans::merging(SavedScan::of(second, {first, second}, at(5), result(4, 4)), byDrive);
    byDrive = SavedScans::merging(SavedScan::of(twinA, {twinA, twinB}, at(6), result(4, 4, 0, 1)), byDrive);
    byDrive = SavedScans::merging(SavedScan::of(twinB, {twinA, twinB}, at(7), result(4, 4)), byDrive);
    EXPECT_EQ(byDrive.size(), 4u);
    const SavedScans all{byDrive};
    EXPECT_EQ(all.lastScan(first, {first, second})->result.failedReads, 3);
    EXPECT_EQ(all.lastScan(second, {first, second})->result.failedReads, 0);
    EXPECT_EQ(all.lastScan(twinA, {twinA, twinB})->result.failedReads, 1);
    EXPECT_EQ(all.lastScan(twinB, {twinA, twinB})->result.failedReads, 0);
}

// Drives of one size in one enclosure model share a signature, and a port's
// key is that of every drive plugged into it: a scan recorded for another
// model is never shown, and the next key is tried.
TEST(SavedScans, AScanOfAnotherModelIsNeverTheDrives)
{
    // The signatures are equal and the ports differ, so under the shared signature only the model
    // separates these two.
    DriveSummary crucial = drive("disk7", "disk7", "152D:0583:1000204886016", "loc-1");
    crucial.model = "CT1000MX500SSD1";
    DriveSummary samsung = drive("disk8", "disk8", "152D:0583:1000204886016", "loc-2");
    samsung.model = "Samsung SSD 870 EVO 1TB";

    SavedScans saved;
    // Filed by hand under the bare signature, a key both drives lead to. The Crucial finds its
    // scan there, which proves the key is tried, and the Samsung must refuse the same entry.
    saved.byDrive["152D:0583:1000204886016"] = SavedScan::of(crucial, {crucial}, at(0), result(4, 4, 0, 1, {1900081373}));
    EXPECT_TRUE(saved.lastScan(crucial, {crucial, samsung}));
    EXPECT_FALSE(saved.lastScan(samsung, {crucial, samsung})) << "the other model's scan under the shared signature";

    // The same port later holds a Samsung whose own scan is filed under its
    // serial; a Crucial scan under the port's key is passed over.
    DriveSummary samsungWithSerial = samsung;
    // Only the id changes; the usbKey stays loc-2, so the port's entry remains a candidate for
    // this drive.
    samsungWithSerial.id = "S5Y1NX0T123456";
    // (A scan kept before scans kept their row: filed under the port.)
    saved.byDrive["loc-2"] = SavedScan::of(crucial, {crucial}, at(0), result(4, 4));
    saved.byDrive["loc-2"].driveKey = "loc-2";
    // With serial, signature and place cleared, the model is the one thing left in the entry that
    // can rule it out.
    saved.byDrive["loc-2"].serial.reset();
    saved.byDrive["loc-2"].signature.reset();
    saved.byDrive["loc-2"].place.reset();
    EXPECT_FALSE(saved.lastScan(samsungWithSerial, {samsungWithSerial}));
    saved.byDrive["S5Y1NX0T123456"] = SavedScan::of(samsungWithSerial, {samsungWithSerial}, at(5), result(4, 4));
    // Both entries are present now: the Crucial's under the port and the Samsung's under its
    // serial. Lookup has to return the second, whatever the first holds.
    const auto own = saved.lastScan(samsungWithSerial, {samsungWithSerial});
    ASSERT_TRUE(own);
    EXPECT_EQ(own->model, samsung.model);
    EXPECT_EQ(own->driveKey, "S5Y1NX0T123456");
}

// One drive in one enclosure as it shows in turn: limited (its model not
// reported, or the enclosure's product name in its place) and after a health
// check (its serial and the model it reports itself). The model shown changes
// with what was read, and with the language; the scan is still the drive's.
// Another drive in an enclosure of the same model and size shares the
// signature, and its scan, recorded with its own model, is never shown.
TEST(SavedScans, TheModelShownChangesAndTheScanStaysTheDrives)
{
    const std::string signature = "1058:25A3:4000787030016";
    // Port, bsd name and signature are the same throughout, so the cases turn on the id, the model
    // and the product name alone.
    const auto summary = [&](std::string id, std::string model, std::optional<std::string> productName = {}) {
        DriveSummary shown = drive(std::move(id), "disk7", signature, "284773511593984-4000787030016");
        shown.model = std::move(model);
        shown.usbProductName = std::move(productName);
        return shown;
    };
    const DriveSummary limited = summary("disk7", text("Not reported by the enclosure"));
    const DriveSummary limitedInGerman = summary("disk7", texts().text("Not reported by the enclosure", "de"));
    // Without a distinct German text the two German cases would repeat the English ones and pass
    // without testing anything.
    ASSERT_NE(limitedInGerman.model, limited.model) << "the placeholder has a German rendering";
    const DriveSummary namedByEnclosure = summary("disk7", "Elements 25A3", "Elements 25A3");
    const DriveSummary checked = summary("WD-WX12D1234567", "WDC WD40EZAZ-00SF3B0", "Elements 25A3");
    const DriveSummary checkedNamedOtherwise = summary("WD-WX12D1234567", "WDC  WD40EZAZ", "Elements 25A3");
    // This model is neither the placeholder nor the enclosure's product name, so it counts as a
    // model the drive reported and contradicts the one in checked.
    const DriveSummary otherDrive = summary("disk7", "ST4000DM004-2CV104", "Elements 25A3");
    // The drives are held by reference, so the summaries above must outlive the table.
    struct Case {
        const char* what;
        const DriveSummary& scanned;
        const DriveSummary& now;
        bool shown;
    };
    const Case cases[] = {
        {"scanned limited, then checked", limited, checked, true},
        {"scanned named by its enclosure, then checked", namedByEnclosure, checked, true},
        {"scanned in German, shown in English", limitedInGerman, limited, true},
        {"scanned limited in German, then checked", limitedInGerman, checked, true},
        {"the serial matches, the model reads otherwise", checked, checkedNamedOtherwise, true},
        {"the same drive in the same state", checked, checked, true},
        {"another drive's model under the shared signature", otherDrive, checked, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SavedScans saved;
        const SavedScan entry = SavedScan::of(c.scanned, {c.scanned}, at(0), result(4, 4, 0, 1, {1900081373}));
        saved.byDrive[entry.driveKey] = entry;
        // Stored and read back: an entry of an older file is matched the same way.
        const auto decoded = SavedScans::decode(saved.toJson());
        ASSERT_TRUE(decoded.ok());
        const auto found = decoded.value().scans.lastScan(c.now, {c.now});
        EXPECT_EQ(found.has_value(), c.shown);
        if (found) {
            // A match must also come back whole, with the model as it was recorded and not the one
            // shown now.
            EXPECT_EQ(*found, entry);
        }
    }
}

TEST(SavedScans, DecodesEntryByEntryAndRefusesDamagedMaps)
{
    const SavedScan good = scan("good", result(3, 3));
    // Builds an entry for 3 planned reads whose map has lists of the given lengths, so a case can
    // spoil the lengths and leave the rest valid.
    auto withMap = [](std::size_t states, std::size_t speeds) {
        nlohmann::json entry = scan("bad", result(3, 3)).toJson();
        entry["result"]["map"] = {{"readsPlanned", 3},
                                  {"states", std::vector<int>(states, 1)},
                                  {"mbps", std::vector<int>(speeds, 5)}};
        return entry;
    };
    struct Case {
        const char* name;
        nlohmann::json bad;
    };
    // Each case spoils the entry under "bad" in one way. The huge map has two equal lists just one
    // region over maxStoredRegions, so only its size can be the reason for refusing it.
    const std::vector<Case> cases = {
        {"lists of two lengths", withMap(3, 1)},
        {"a huge map", withMap(SavedScan::maxStoredRegions + 1, SavedScan::maxStoredRegions + 1)},
        {"a missing date", [] {
             // The entry is made valid first and then loses one field, so nothing else can cause
             // the drop.
             auto entry = scan("bad", result(3, 3)).toJson();
             entry.erase("date");
             return entry;
         }()},
        {"filed under another key", scan("elsewhere", result(3, 3)).toJson()},
    };
    for (const auto& c : cases) {
        nlohmann::json document = {{"byDrive", {{"good", good.toJson()}, {"bad", c.bad}}}};
        const auto decoded = SavedScans::decode(document);
        ASSERT_TRUE(decoded.ok()) << c.name;
        // One damaged entry costs only itself: decoding still succeeds, counts it as dropped and
        // returns its good neighbour unchanged.
        EXPECT_EQ(decoded.value().dropped, 1u) << c.name;
        EXPECT_EQ(decoded.value().scans.byDrive.size(), 1u) << c.name;
        EXPECT_EQ(decoded.value().scans.byDrive.at("good"), good) << c.name;
    }
    // The counterpart: the same builder with lists of 3 and 3 is accepted, so the drops above come
    // from the lengths and not from having a map.
    const auto fine = SavedScans::decode(nlohmann::json{{"byDrive", {{"bad", withMap(3, 3)}}}});
    ASSERT_TRUE(fine.ok());
    EXPECT_EQ(fine.value().dropped, 0u);
}

TEST(ScanLog, FileKeepsGoodScansAndSetsTheDamagedFileAside)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "scans.json";
    const SavedScan good = scan("good", result(3, 3));
    nlohmann::json damaged = scan("bad", result(3, 3)).toJson();
    damaged.erase("model");
    // The exact text is kept, because the copy set aside must equal it character for character,
    // damaged entry included.
    const std::string original = nlohmann::json{{"byDrive", {{"good", good.toJson()}, {"bad", damaged}}}}.dump();
    { std::ofstream(path) << original; }

    ScanLog log(std::make_shared<ScanLogFile>(path));
    ASSERT_EQ(log.saved().byDrive.size(), 1u);
    EXPECT_EQ(log.saved().byDrive.at("good"), good);

    std::string asideText;
    // The name set aside has an ending the test doesn't know, so the folder is searched by prefix.
    // With no such file asideText stays empty and the comparison fails.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().filename().string().rfind("scans.json.unreadable-", 0) == 0) asideText = read(entry.path());
    }
    EXPECT_EQ(asideText, original) << "the file as it was is kept aside";

    int told = 0;
    // Registered after loading, so the count covers the two records below and nothing from reading
    // the file.
    log.observe([&] { ++told; });
    log.record(good);
    EXPECT_EQ(told, 0) << "an equal scan changes nothing";
    log.record(scan("second", result(4, 4), 9));
    EXPECT_EQ(told, 1);

    // A second log on the same path sees the new scan while the first still exists, so record must
    // already have written it to disk.
    ScanLog again(std::make_shared<ScanLogFile>(path));
    EXPECT_EQ(again.saved(), log.saved());
}

// Text that doesn't parse has no entries to rescue, unlike the damaged entry above: the whole file
// is moved away and the log begins with nothing.
TEST(ScanLog, NotJsonIsSetAsideAndTheLogStartsEmpty)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "scans.json";
    { std::ofstream(path) << "{\"byDrive\": "; }
    ScanLog log(std::make_shared<ScanLogFile>(path));
    EXPECT_TRUE(log.saved().byDrive.empty());
    // The path must be free again at this point; the file seen after record is then a newly
    // written one, not the broken text left in place.
    EXPECT_FALSE(std::filesystem::exists(path));
    log.record(scan("k", result(2, 2)));
    EXPECT_TRUE(std::filesystem::exists(path));
}
