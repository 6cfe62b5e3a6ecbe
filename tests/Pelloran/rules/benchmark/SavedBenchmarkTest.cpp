/*
 * Checks how benchmark results are kept per drive, written to disk and matched again to the drives
 * listed later. A record is built by savedOf, stamped with its drive's identity by fileFor, and
 * handed to BenchmarkLog, which keeps it in a SavedBenchmarks value and, when given a
 * SavedBenchmarksFile, on disk as JSON. A lookup takes the asked drive together with the drives
 * listed at that moment, because the same serial can mean one drive or two depending on what else
 * is plugged in. The last test covers how a speed is written as text.
 */
#include "BenchmarkTestSupport.h"

#include "Pelloran/rules/benchmark/SavedBenchmark.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using namespace Pelloran;
using namespace BenchmarkTesting;

namespace {

// Fills in the fields a stored record must have and leaves link and ceilingMBps unset, so a test
// that needs those adds them itself. Name and model are made from the key, so the model matches no
// real drive until a test sets it. The date is in Unix seconds.
SavedBenchmark savedOf(const std::string& key, std::int64_t date)
{
    SavedBenchmark saved;
    saved.driveKey = key;
    saved.driveName = "Drive " + key;
    saved.model = "Model " + key;
    saved.connection = "USB";
    saved.date = Support::dateFromUnixSeconds(date);
    // There must be four lists: a stored record with three is refused as unreadable further down.
    saved.runs = BenchRuns::fromLists({{400, 410, 405}, {350, 360, 355}, {30, 31, 32}, {60, 61, 62}});
    return saved;
}

} // namespace

TEST(SavedBenchmarks, KeepTheLastBenchmarkOfTheNewest32Drives)
{
    SavedBenchmarks saved;
    saved = saved.inserting(savedOf("a", 2000));
    auto replacement = savedOf("a", 1000); // replaced whatever its date
    // A second difference besides the date, so the whole-record comparison shows that nothing of
    // the first record survives.
    replacement.ceilingMBps = 450;
    saved = saved.inserting(replacement);
    ASSERT_EQ(saved.byDrive.size(), 1u);
    EXPECT_EQ(saved.byDrive.at("a"), replacement);

    // Dates 5000 to 5030 are all later than the 1000 of "a". With "a" these 31 make exactly 32, so
    // the limit is reached and nothing is dropped yet.
    for (int i = 0; i < 31; ++i) saved = saved.inserting(savedOf("drive" + std::to_string(i), 5000 + i));
    ASSERT_EQ(saved.byDrive.size(), 32u);
    // The 33rd drive forces one out: "a", dated 1000, while the next oldest is 5000.
    saved = saved.inserting(savedOf("newcomer", 9000));
    EXPECT_EQ(saved.byDrive.size(), 32u);
    EXPECT_EQ(saved.byDrive.count("a"), 0u) << "the oldest date goes";
    EXPECT_EQ(saved.byDrive.count("newcomer"), 1u);
}

TEST(SavedBenchmarks, FileRoundTripAndUnreadableFilesMovedAside)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "benchmarks.json";
    SavedBenchmarks saved;
    auto first = savedOf("usb:1", 1'790'000'000);
    first.link = "USB 10 Gb/s";
    first.ceilingMBps = 900;
    // inserting returns the new value, so calls chain, and a result that is not assigned would be
    // lost.
    saved = saved.inserting(first).inserting(savedOf("nvme-2", 1'790'000'100));
    {
        // The block ends this object's life before the path is read again, so the checks after it
        // rest on what is on disk.
        SavedBenchmarksFile file(path);
        EXPECT_EQ(file.load(), SavedBenchmarks{}) << "no file is an empty log";
        ASSERT_TRUE(file.save(saved));
    }
    const auto document = nlohmann::json::parse(TestSupport::readFile(path));
    EXPECT_EQ(document["version"], 1);
    // 1,790,000,000 seconds are 20,717 whole days, which lead to 2026-09-21, and 51,200 seconds
    // more, which are 14:13:20 UTC.
    EXPECT_EQ(document["byDrive"]["usb:1"]["date"], "2026-09-21T14:13:20Z");
    EXPECT_EQ(document["byDrive"]["usb:1"]["ceilingMBps"], 900);
    // The document is const, and indexing a const JSON object with a key it lacks is undefined, so
    // contains asks instead.
    EXPECT_FALSE(document["byDrive"]["nvme-2"].contains("link")) << "absent fields are left out";
    EXPECT_EQ(TestSupport::readFile(path).find('\n'), std::string::npos) << "compact";
    EXPECT_EQ(SavedBenchmarksFile(path).load(), saved);

    // A document without a version, fractions of a second in a date, keys in any order: all read.
    TestSupport::writeFile(path, R"({"byDrive": {"k": {"runs": {"samples": [[1], [2], [3], [4]]},
        "date": "2026-09-21T14:13:20.75Z", "connection": "Internal", "model": "M", "driveName": "N", "driveKey": "k"}}})");
    // The record above also has no link and no ceiling, so both may be absent when reading.
    const auto loaded = SavedBenchmarksFile(path).load();
    ASSERT_EQ(loaded.byDrive.size(), 1u);
    // 20.75 seconds come out as 20: the fraction is cut, not rounded up to 21.
    EXPECT_EQ(Support::formatIsoDate(loaded.byDrive.at("k").date), "2026-09-21T14:13:20Z");

    // Texts that must be refused as a whole. The row with a field missing lacks connection, and
    // the one with a ceiling has 450.5 where a whole number belongs. A version of 2 is refused
    // although a missing version was accepted above.
    const std::pair<const char*, const char*> unreadable[] = {
        {"not json", "{"},
        {"a newer version", R"({"version": 2, "byDrive": {}})"},
        {"a field missing", R"({"byDrive": {"k": {"driveKey": "k", "driveName": "N", "model": "M", "date": "2026-09-21T14:13:20Z", "runs": {"samples": [[], [], [], []]}}}})"},
        {"three lists of runs", R"({"byDrive": {"k": {"driveKey": "k", "driveName": "N", "model": "M", "connection": "USB", "date": "2026-09-21T14:13:20Z", "runs": {"samples": [[], [], []]}}}})"},
        {"a ceiling with a fraction", R"({"byDrive": {"k": {"driveKey": "k", "driveName": "N", "model": "M", "connection": "USB", "ceilingMBps": 450.5, "date": "2026-09-21T14:13:20Z", "runs": {"samples": [[], [], [], []]}}}})"},
        {"no byDrive", R"({"lastBenchmarks": {}})"},
    };
    for (const auto& [what, text] : unreadable) {
        SCOPED_TRACE(what);
        // A new folder for each case, so the listing below finds only what this case left behind.
        TestSupport::TemporaryFolder aside;
        const auto damaged = aside / "benchmarks.json";
        TestSupport::writeFile(damaged, text);
        SavedBenchmarksFile file(damaged);
        EXPECT_EQ(file.load(), SavedBenchmarks{});
        EXPECT_FALSE(std::filesystem::exists(damaged));
        std::vector<std::filesystem::path> moved;
        for (const auto& entry : std::filesystem::directory_iterator(aside.path())) moved.push_back(entry.path());
        // Exactly one file means the damaged one was renamed within its folder and not deleted.
        // The assertion also guards front(), which is undefined on an empty vector.
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(TestSupport::readFile(moved.front()), text) << "kept as it was";
        EXPECT_TRUE(file.save(saved)) << "the next record starts a new file";
    }
}

TEST(BenchmarkLog, FilesByUsbKeyElseIdAndTellsObservers)
{
    TestSupport::TemporaryFolder folder;
    auto file = std::make_shared<SavedBenchmarksFile>(folder / "benchmarks.json");
    BenchmarkLog log(file);
    int changes = 0;
    log.observe([&] { ++changes; });

    const std::vector<DriveSummary> listed{usbDrive(), thunderboltDrive()};
    auto usbSaved = savedOf("usb:0x1234:0x5678:SER", 100);
    // The key alone is not enough for a match: the model has to be the drive's too, and savedOf
    // made one up from the key.
    usbSaved.model = usbDrive().model;
    log.record(usbSaved);
    EXPECT_EQ(log.savedFor(usbDrive(), listed), usbSaved);
    EXPECT_EQ(log.savedFor(thunderboltDrive(), listed), std::nullopt);
    // One record gives one call, and the two lookups since then have added none.
    EXPECT_EQ(changes, 1);
    // Another model of drive later plugged into the same port has the same
    // USB key: the benchmark is not its own.
    DriveSummary other = usbDrive();
    other.model = "Another Portable SSD";
    EXPECT_EQ(log.savedFor(other, {other}), std::nullopt);
    log.setSaved(log.saved());
    EXPECT_EQ(changes, 1) << "an equal value is stored silently";

    // A second log over the same path sees the record although nothing here called save, so record
    // itself writes the file.
    BenchmarkLog reopened(std::make_shared<SavedBenchmarksFile>(folder / "benchmarks.json"));
    EXPECT_EQ(reopened.saved(), log.saved());

    // Without a file the log still records and finds benchmarks, in memory only.
    BenchmarkLog memoryOnly(nullptr);
    auto thunderboltSaved = savedOf("nvme-SN-1", 100);
    thunderboltSaved.model = thunderboltDrive().model;
    memoryOnly.record(thunderboltSaved);
    EXPECT_TRUE(memoryOnly.savedFor(thunderboltDrive(), listed));
    EXPECT_FALSE(memoryOnly.hasStore());
}

// The model a drive shows changes with what was read (its model not reported
// by the enclosure, or the enclosure's product name in its place, until a
// health check reads the drive's own) and with the language: the drive's
// benchmark stays its own. Another model of drive in the same port is not it.
TEST(BenchmarkLog, TheModelShownChangesAndTheBenchmarkStaysTheDrives)
{
    // Varies only what a health check or the enclosure can change. The rest, the USB key included,
    // stays that of usbDrive(), so all these rows sit in one port.
    const auto shown = [](std::string id, std::string model, std::optional<std::string> productName = {}) {
        DriveSummary drive = usbDrive();
        drive.id = std::move(id);
        drive.model = std::move(model);
        drive.usbProductName = std::move(productName);
        return drive;
    };
    const DriveSummary limited = shown("disk6", text("Not reported by the enclosure"));
    const DriveSummary limitedInGerman = shown("disk6", texts().text("Not reported by the enclosure", "de"));
    // If both languages gave the same text, the German cases below would pass without testing
    // anything.
    ASSERT_NE(limitedInGerman.model, limited.model) << "the placeholder has a German rendering";
    // A model equal to the USB product name is how a row shows that the name is the enclosure's
    // and not the drive's own.
    const DriveSummary namedByEnclosure = shown("disk6", "Elements 25A3", "Elements 25A3");
    const DriveSummary checked = shown("WD-WX12D1234567", "WDC WD40EZAZ-00SF3B0", "Elements 25A3");
    const DriveSummary otherDrive = shown("ZDH1ABCD", "ST4000DM004-2CV104", "Elements 25A3");
    // The drives are held by reference, so they must be locals that outlive the table.
    struct Case {
        const char* what;
        const DriveSummary& benchmarked;
        const DriveSummary& now;
        bool shown;
    };
    const Case cases[] = {
        {"benchmarked limited, then checked", limited, checked, true},
        {"benchmarked named by its enclosure, then checked", namedByEnclosure, checked, true},
        {"benchmarked checked, shown limited again", checked, limited, true},
        {"benchmarked checked, shown named by its enclosure again", checked, namedByEnclosure, true},
        {"benchmarked in German, shown in English", limitedInGerman, limited, true},
        {"benchmarked limited in German, then checked", limitedInGerman, checked, true},
        {"another model of drive in the same port", otherDrive, checked, false},
        {"another model of drive in the same port, checked", checked, otherDrive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BenchmarkLog log(nullptr);
        auto saved = savedOf(c.benchmarked.listKey().text(), 100);
        saved.fileFor(c.benchmarked, {c.benchmarked});
        // Set by hand because savedOf's made-up model would match no row and turn the expected
        // matches into misses.
        saved.model = c.benchmarked.model;
        log.record(saved);
        EXPECT_EQ(log.savedFor(c.now, {c.now}).has_value(), c.shown);
    }
}

// A benchmark is its drive's (SameDrive), not its port's: a USB key names one
// drive in one port only while it is plugged in, and identical drives in
// identical enclosures share their enclosure's signature and model, some a
// serial too. Each case benchmarks one drive among those then listed and asks
// for another drive's among those listed later.
TEST(BenchmarkLog, ABenchmarkIsShownForItsOwnDriveAlone)
{
    // Model and signature are the same for every drive made here, and the USB key differs only by
    // port. That leaves the id, the disk name and the port to tell drives apart.
    const auto enclosed = [](std::string id, std::string bsdName, std::string port) {
        DriveSummary drive = usbDrive();
        drive.id = std::move(id);
        drive.bsdName = std::move(bsdName);
        drive.model = "WDC WD40EFRX-68N32N0";
        drive.usbSignature = "152D:0578:4000787030016";
        drive.usbKey = port + "-4000787030016";
        return drive;
    };
    const DriveSummary archive = enclosed("WD-WCC7K0000001", "disk7", "0x1400000");
    const DriveSummary archiveMoved = enclosed("WD-WCC7K0000001", "disk9", "0x1500000");
    const DriveSummary offsite = enclosed("WD-WCC7K0000002", "disk7", "0x1400000");
    // Differs from archiveMoved only in its disk name. What separates the two is the list:
    // archiveMoved appears alone and is the same drive moved, while twin is listed beside archive
    // and so must be another drive.
    const DriveSummary twin = enclosed("WD-WCC7K0000001", "disk10", "0x1500000");
    // Its id is the disk name instead of a serial, so the port it shares with archive is what ties
    // it to the benchmark.
    const DriveSummary unread = enclosed("disk7", "disk7", "0x1400000");
    struct Case {
        const char* what;
        const DriveSummary& benchmarked;
        std::vector<DriveSummary> listedThen;
        const DriveSummary& asked;
        std::vector<DriveSummary> listedNow;
        bool shown;
    };
    const Case cases[] = {
        {"another drive of the model, later in the same port", archive, {archive}, offsite, {offsite}, false},
        {"the drive, later in another port", archive, {archive}, archiveMoved, {archiveMoved}, true},
        {"the drive, in its port", archive, {archive}, archive, {archive}, true},
        {"the drive read without its serial, in its port", archive, {archive}, unread, {unread}, true},
        {"a drive reporting its serial beside it", archive, {archive, twin}, twin, {archive, twin}, false},
        {"the drive, beside a drive reporting its serial", archive, {archive, twin}, archive, {archive, twin}, true},
        {"a drive reporting its serial, plugged in later", archive, {archive}, twin, {archive, twin}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BenchmarkLog log(nullptr);
        // The key is a placeholder: fileFor replaces it with one taken from the drive and the
        // list.
        auto saved = savedOf("-", 100);
        saved.fileFor(c.benchmarked, c.listedThen);
        saved.model = c.benchmarked.model;
        log.record(saved);
        EXPECT_EQ(log.savedFor(c.asked, c.listedNow).has_value(), c.shown);
    }

    // Identical drives benchmarked in turn in one port each keep their own.
    BenchmarkLog log(nullptr);
    // Both drives use the same port and model, so only their serials can keep the second record
    // from replacing the first.
    for (const auto& [drive, date] : {std::pair{archive, 100}, std::pair{offsite, 200}}) {
        auto saved = savedOf("-", date);
        saved.fileFor(drive, {drive});
        saved.model = drive.model;
        // The id goes into the name so that the loop below can tell whose record came back.
        saved.driveName = drive.id;
        log.record(saved);
    }
    for (const auto& drive : {archive, offsite}) {
        const auto saved = log.savedFor(drive, {drive});
        ASSERT_TRUE(saved) << drive.id;
        EXPECT_EQ(saved->driveName, drive.id);
    }
}

// What a benchmark keeps of its drive is kept in the file; one kept before
// that reads as filed under its row.
TEST(SavedBenchmarks, TheDriveItWasRunOnIsKept)
{
    DriveSummary drive = usbDrive();
    drive.id = "WD-WCC7K0000001";
    drive.usbSignature = "152D:0578:4000787030016";
    auto saved = savedOf("-", 100);
    saved.fileFor(drive, {drive});
    EXPECT_EQ(saved.driveKey, "WD-WCC7K0000001");
    const auto json = saved.toJson();
    EXPECT_EQ(json["serial"], "WD-WCC7K0000001");
    EXPECT_EQ(json["signature"], "152D:0578:4000787030016");
    EXPECT_EQ(json["place"], "usb:0x1234:0x5678:SER");
    EXPECT_EQ(SavedBenchmark::fromJson(json).value(), saved);

    // This record never went through fileFor. Read back, its driveKey serves as the place and no
    // serial is claimed.
    const auto older = SavedBenchmark::fromJson(savedOf("usb:0x1234:0x5678:SER", 100).toJson()).value();
    EXPECT_EQ(older.mark().place, ListKey("usb:0x1234:0x5678:SER"));
    EXPECT_EQ(older.mark().serial, std::nullopt);
}

TEST(SavedBenchmarks, SpeedNumberText)
{
    // One decimal is shown below ten and none from ten up, decided after rounding: 9.949 gives
    // 9.9, but 9.96 rounds to 10.0 and is written 10. A half rounds up, so 1234.5 gives 1,235, and
    // infinity reads as zero.
    const std::pair<double, const char*> cases[] = {
        {9.94, "9.9"}, {9.96, "10"}, {0, "0.0"}, {1234.5, "1,235"}, {99.9, "100"}, {9.949, "9.9"},
        {std::numeric_limits<double>::infinity(), "0.0"},
    };
    for (const auto& [mbps, text] : cases) EXPECT_EQ(speedNumberText(mbps), text) << mbps;
}
