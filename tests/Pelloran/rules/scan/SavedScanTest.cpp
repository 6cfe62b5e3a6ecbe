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

Support::Date at(int seconds) { return Support::Date{} + std::chrono::seconds(1'800'000'000 + seconds); }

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

std::string read(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(SavedScans, ReplaceRule)
{
    struct Case {
        const char* name;
        Result old;
        Result incoming;
        bool replaces;
    };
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

TEST(SavedScans, SeventeenthDriveDropsTheOldest)
{
    std::map<std::string, SavedScan> byDrive;
    for (int index = 0; index < 16; ++index) {
        byDrive = SavedScans::merging(scan("d" + std::to_string(index), result(4, 4), 100 - index), byDrive);
    }
    ASSERT_EQ(byDrive.size(), 16u);
    byDrive = SavedScans::merging(scan("new", result(4, 4), 200), byDrive);
    EXPECT_EQ(byDrive.size(), 16u);
    EXPECT_TRUE(byDrive.count("new"));
    EXPECT_FALSE(byDrive.count("d15")) << "d15 is dated oldest";
    EXPECT_TRUE(byDrive.count("d14"));
}

TEST(SavedScans, KeysAndLookUp)
{
    EXPECT_EQ(SavedScan::candidateKeys(drive("SER1", "disk4", "05AC:1:2", "loc-2")),
              (std::vector<std::string>{"SER1", "05AC:1:2", "loc-2"}));
    EXPECT_EQ(SavedScan::candidateKeys(drive("disk4", "disk4", "05AC:1:2")),
              (std::vector<std::string>{"05AC:1:2", "disk4"}));
    EXPECT_EQ(SavedScan::candidateKeys(drive("disk4", "disk4", std::nullopt, "loc-2")), (std::vector<std::string>{"loc-2"}));
    EXPECT_EQ(SavedScan::candidateKeys(drive("disk4", "disk4")), (std::vector<std::string>{"disk4"}));

    const DriveSummary serial = drive("SER1", "disk4");
    SavedScans saved;
    saved.byDrive["SER1"] = SavedScan::of(serial, at(0), result(4, 4));
    EXPECT_TRUE(saved.lastScan(serial));
    // Filed under the id but recorded for another serial: not this drive's.
    saved.byDrive["SER1"].serial = "SER2";
    EXPECT_FALSE(saved.lastScan(serial));

    const DriveSummary stick = drive("disk6", "disk6", "05AC:1:2", "loc-2");
    saved.byDrive["05AC:1:2"] = SavedScan::of(stick, at(0), result(4, 4));
    EXPECT_EQ(saved.byDrive["05AC:1:2"].driveKey, "05AC:1:2");
    EXPECT_TRUE(saved.lastScan(stick));
    EXPECT_FALSE(saved.lastScan(drive("disk6", "disk6", "05AC:9:9", "loc-2")));
}

// Drives of one size in one enclosure model share a signature, and a port's
// key is that of every drive plugged into it: a scan recorded for another
// model is never shown, and the next key is tried.
TEST(SavedScans, AScanOfAnotherModelIsNeverTheDrives)
{
    DriveSummary crucial = drive("disk7", "disk7", "152D:0583:1000204886016", "loc-1");
    crucial.model = "CT1000MX500SSD1";
    DriveSummary samsung = drive("disk8", "disk8", "152D:0583:1000204886016", "loc-2");
    samsung.model = "Samsung SSD 870 EVO 1TB";

    SavedScans saved;
    saved.byDrive["152D:0583:1000204886016"] = SavedScan::of(crucial, at(0), result(4, 4, 0, 1, {1900081373}));
    EXPECT_TRUE(saved.lastScan(crucial));
    EXPECT_FALSE(saved.lastScan(samsung)) << "the other model's scan under the shared signature";

    // The same port later holds a Samsung whose own scan is filed under its
    // serial; a Crucial scan under the port's key is passed over.
    DriveSummary samsungWithSerial = samsung;
    samsungWithSerial.id = "S5Y1NX0T123456";
    saved.byDrive["loc-2"] = SavedScan::of(crucial, at(0), result(4, 4));
    saved.byDrive["loc-2"].driveKey = "loc-2";
    saved.byDrive["loc-2"].serial.reset();
    saved.byDrive["loc-2"].signature.reset();
    EXPECT_FALSE(saved.lastScan(samsungWithSerial));
    saved.byDrive["S5Y1NX0T123456"] = SavedScan::of(samsungWithSerial, at(5), result(4, 4));
    const auto own = saved.lastScan(samsungWithSerial);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->model, samsung.model);
    EXPECT_EQ(own->driveKey, "S5Y1NX0T123456") << "its own key comes first";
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
    const auto summary = [&](std::string id, std::string model, std::optional<std::string> productName = {}) {
        DriveSummary shown = drive(std::move(id), "disk7", signature, "284773511593984-4000787030016");
        shown.model = std::move(model);
        shown.usbProductName = std::move(productName);
        return shown;
    };
    const DriveSummary limited = summary("disk7", text("Not reported by the enclosure"));
    const DriveSummary limitedInGerman = summary("disk7", texts().text("Not reported by the enclosure", "de"));
    ASSERT_NE(limitedInGerman.model, limited.model) << "the placeholder has a German rendering";
    const DriveSummary namedByEnclosure = summary("disk7", "Elements 25A3", "Elements 25A3");
    const DriveSummary checked = summary("WD-WX12D1234567", "WDC WD40EZAZ-00SF3B0", "Elements 25A3");
    const DriveSummary checkedNamedOtherwise = summary("WD-WX12D1234567", "WDC  WD40EZAZ", "Elements 25A3");
    const DriveSummary otherDrive = summary("disk7", "ST4000DM004-2CV104", "Elements 25A3");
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
        const SavedScan entry = SavedScan::of(c.scanned, at(0), result(4, 4, 0, 1, {1900081373}));
        saved.byDrive[entry.driveKey] = entry;
        // Stored and read back: an entry of an older file is matched the same way.
        const auto decoded = SavedScans::decode(saved.toJson());
        ASSERT_TRUE(decoded.ok());
        const auto found = decoded.value().scans.lastScan(c.now);
        EXPECT_EQ(found.has_value(), c.shown);
        if (found) {
            EXPECT_EQ(*found, entry);
        }
    }
}

TEST(SavedScans, DecodesEntryByEntryAndRefusesDamagedMaps)
{
    const SavedScan good = scan("good", result(3, 3));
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
    const std::vector<Case> cases = {
        {"lists of two lengths", withMap(3, 1)},
        {"a huge map", withMap(SavedScan::maxStoredRegions + 1, SavedScan::maxStoredRegions + 1)},
        {"a missing date", [] {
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
        EXPECT_EQ(decoded.value().dropped, 1u) << c.name;
        EXPECT_EQ(decoded.value().scans.byDrive.size(), 1u) << c.name;
        EXPECT_EQ(decoded.value().scans.byDrive.at("good"), good) << c.name;
    }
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
    const std::string original = nlohmann::json{{"byDrive", {{"good", good.toJson()}, {"bad", damaged}}}}.dump();
    { std::ofstream(path) << original; }

    ScanLog log(std::make_shared<ScanLogFile>(path));
    ASSERT_EQ(log.saved().byDrive.size(), 1u);
    EXPECT_EQ(log.saved().byDrive.at("good"), good);

    std::string asideText;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().filename().string().rfind("scans.json.unreadable-", 0) == 0) asideText = read(entry.path());
    }
    EXPECT_EQ(asideText, original) << "the file as it was is kept aside";

    int told = 0;
    log.observe([&] { ++told; });
    log.record(good);
    EXPECT_EQ(told, 0) << "an equal scan changes nothing";
    log.record(scan("second", result(4, 4), 9));
    EXPECT_EQ(told, 1);

    ScanLog again(std::make_shared<ScanLogFile>(path));
    EXPECT_EQ(again.saved(), log.saved());
}

TEST(ScanLog, NotJsonIsSetAsideAndTheLogStartsEmpty)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "scans.json";
    { std::ofstream(path) << "{\"byDrive\": "; }
    ScanLog log(std::make_shared<ScanLogFile>(path));
    EXPECT_TRUE(log.saved().byDrive.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    log.record(scan("k", result(2, 2)));
    EXPECT_TRUE(std::filesystem::exists(path));
}
