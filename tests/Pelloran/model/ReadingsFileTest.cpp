/*
 * Checks how readings are turned into text and back, and what becomes of a stored file that cannot
 * be read in full. The string tests use encode and decode, with nlohmann's parser and
 * Reading::fromJson as a second opinion; the tests on disk go through load, save and
 * ReadingHistory in a temporary folder. Two kinds of trouble are kept apart. An element that is
 * sound JSON but no reading is skipped and counted, and the file stays in place until the history
 * first writes. Broken JSON sets damage, keeps the readings before the break, and makes load move
 * the file aside at once.
 */
#include "Pelloran/model/ReadingsFile.h"
#include "ReadingSamples.h"
#include "SampleRecords.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <limits>
#include <sys/stat.h>

using namespace Pelloran;
using namespace ReadingSamples;
namespace fs = std::filesystem;
using Support::JsonFile::LoadState;

namespace {

// Readings with every kind of value the file holds, extremes included.
std::vector<Reading> variedReadings()
{
    Reading full = Reading::fromSummary(SampleRecords::fullSummary(), *Support::parseIsoDate("2026-12-13T10:00:00Z"));
    // 18446744073709551615 fits neither a signed 64-bit number nor a double exactly, so a detour
    // through either would change it.
    full.swapOutBytes = std::numeric_limits<std::uint64_t>::max();
    full.bootDate = *Support::parseIsoDate("2026-12-13T08:00:00Z");
    full.errorLogEntries = 0;
    full.score = std::numeric_limits<std::int64_t>::min();
    full.temperatureC = -40;
    Reading odd = R(*Support::parseIsoDate("1970-01-01T00:00:00Z"), "quote \" backslash \\ tab \t bell \x07 é ✓");
    odd.tier = "limited";
    odd.forecastYears = 3.0; // stays a number with a fraction
    // A signed 64-bit count of nanoseconds from 1970 runs out at 23:47:16.85 on this day, so the
    // date lies just inside that range.
    Reading tiny = R(*Support::parseIsoDate("2262-04-11T23:47:15Z"), "S2");
    tiny.forecastYears = 1e-7;
    Reading large = R(*Support::parseIsoDate("1678-01-01T00:00:00Z"), "S3");
    large.forecastYears = 123456789.125;
    // The order counts: the test of the compact text expects the reading with forecastYears 3.0 at
    // index 1.
    return {full, odd, tiny, large, R(now, "S4")};
}

// What each element of the text gives when read as a whole document and decoded on its own.
std::vector<Reading> decodedOneByOne(const std::string& text)
{
    std::vector<Reading> readings;
    // parse throws on broken text, so this serves only documents that are whole JSON. Elements
    // that fromJson refuses are left out, as decode leaves them out.
    for (const auto& element : nlohmann::json::parse(text)) {
        if (auto reading = Reading::fromJson(element); reading.ok()) readings.push_back(std::move(reading).value());
    }
    return readings;
}

// The extra text goes in as it stands after the tier, so it must begin with a comma. It may repeat
// a key: with ,"tier":null the object holds two tiers, and the later one counts.
std::string readingText(const std::string& date, const std::string& extra = {})
{
    return R"({"driveID":"S1","date":")" + date + R"(","tier":"healthy")" + extra + "}";
}

} // namespace

TEST(ReadingsFile, TheTextIsCompactJsonThatReadsBackEqual)
{
    const auto readings = variedReadings();
    const std::string text = ReadingsFile::encode(readings);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Element by element it is each reading's JSON form.
    const auto parsed = nlohmann::json::parse(text);
    // Stops the test on a mismatch, because the loop below indexes both lists by the same number.
    ASSERT_EQ(parsed.size(), readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i) EXPECT_EQ(parsed[i], readings[i].toJson()) << i;
    // nlohmann's comparison takes 3 and 3.0 as equal, so the loop above would not notice a lost
    // fraction. This line and the dumps compared below do.
    EXPECT_TRUE(parsed[1]["forecastYears"].is_number_float());

    const auto decoded = ReadingsFile::decode(text);
    ASSERT_EQ(decoded.readings.size(), readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
        EXPECT_EQ(decoded.readings[i].toJson().dump(), readings[i].toJson().dump()) << i;
        EXPECT_EQ(decoded.readings[i], readings[i]) << i;
    }
    EXPECT_EQ(decoded.skipped, 0u);
    EXPECT_FALSE(decoded.damage);

    // An empty list is sound text and not damage, unlike the empty file in the test of broken
    // files.
    EXPECT_EQ(ReadingsFile::encode({}), "[]");
    EXPECT_TRUE(ReadingsFile::decode("[]").readings.empty());
    EXPECT_FALSE(ReadingsFile::decode(" [ ] ").damage);
}

TEST(ReadingsFile, TextThatIsNotUTF8IsRepairedOnTheWayOut)
{
    // The byte C3 opens a two-byte UTF-8 character that never ends. Encoding puts U+FFFD in its
    // place, so the reading comes back with a changed ID instead of being lost.
    Reading reading = R(now, "serial\xC3");
    const auto text = ReadingsFile::encode({reading});
    const auto decoded = ReadingsFile::decode(text);
    ASSERT_EQ(decoded.readings.size(), 1u);
    EXPECT_EQ(decoded.readings[0].driveID, "serial\uFFFD");
}

TEST(ReadingsFile, EachElementIsReadOnItsOwn)
{
    struct Case {
        const char* name;
        std::string element;
        bool reads;
    };
    const std::string date = "2026-12-13T10:00:00Z";
    // Whole numbers are judged by value and not by spelling: 90.0 and 1e3 are read, 90.5 is not.
    // The two numbers too large are the first ones out of range, 2^64 for an unsigned count and
    // 2^63 for the signed score. When a key comes twice the last one decides, for good or bad.
    const std::vector<Case> cases{
        {"a whole reading", readingText(date, R"(,"score":90,"spare":100,"forecastYears":4.5)"), true},
        {"null optionals", readingText(date, R"(,"score":null,"bootDate":null,"forecastYears":null)"), true},
        {"an integral number with a fraction", readingText(date, R"(,"score":90.0,"writtenBytes":1e3)"), true},
        {"unknown keys, nested", readingText(date, R"(,"later":{"a":[1,{"b":2}]},"more":[[]])"), true},
        {"a later key replaces an earlier bad one", readingText(date, R"(,"score":"x","score":5)"), true},
        {"a fractional date", readingText("2026-12-13T10:00:00.25Z"), true},
        {"a date with an offset", readingText("2026-12-13T11:00:00+01:00"), true},
        {"no tier", R"({"driveID":"S1","date":")" + date + R"("})", false},
        {"a null tier", readingText(date, R"(,"tier":null)"), false},
        {"no date", R"({"driveID":"S1","tier":"healthy"})", false},
        {"a date that is no date", readingText("13/12/2026"), false},
        {"a number as the id", R"({"driveID":7,"date":")" + date + R"(","tier":"healthy"})", false},
        {"a fractional score", readingText(date, R"(,"score":90.5)"), false},
        {"a negative byte count", readingText(date, R"(,"writtenBytes":-1)"), false},
        {"a byte count beyond 64 bits", readingText(date, R"(,"dataErrors":18446744073709551616)"), false},
        {"a score beyond 64 bits", readingText(date, R"(,"score":9223372036854775808)"), false},
        {"text as the forecast", readingText(date, R"(,"forecastYears":"4")"), false},
        {"an object as a known key", readingText(date, R"(,"spare":{"value":3})"), false},
        {"a list as a known key", readingText(date, R"(,"tier":["healthy"])"), false},
        {"a later bad key replaces an earlier good one", readingText(date, R"(,"score":5,"score":true)"), false},
        {"a number", "42", false},
        {"a list", R"([{"driveID":"S1"}])", false},
        {"text", R"("reading")", false},
        {"null", "null", false},
    };
    for (const auto& c : cases) {
        // The element between two good readings: only it can be lost.
        const std::string text = "[" + readingText("2026-12-13T09:00:00Z") + "," + c.element + "," +
                                 readingText("2026-12-13T11:00:00Z") + "]";
        // A good element gives 3 readings and 0 skipped, a bad one 2 and 1. Damage stays false in
        // both cases, since the text as a whole is sound JSON.
        const auto decoded = ReadingsFile::decode(text);
        EXPECT_FALSE(decoded.damage) << c.name;
        EXPECT_EQ(decoded.readings.size(), c.reads ? 3u : 2u) << c.name;
        EXPECT_EQ(decoded.skipped, c.reads ? 0u : 1u) << c.name;
        if (!c.reads) {
            EXPECT_FALSE(decoded.firstSkipped.empty()) << c.name;
        }
        // The stream reader and the record's own reader agree on every element.
        EXPECT_EQ(decoded.readings, decodedOneByOne(text)) << c.name;
    }
}

TEST(ReadingsFile, AFileBrokenPartWayKeepsTheReadingsBeforeTheBreak)
{
    const std::string one = readingText("2026-12-13T09:00:00Z");
    const std::string two = readingText("2026-12-13T10:00:00Z");
    struct Case {
        const char* name;
        std::string text;
        // Counts the readings that were complete before the break.
        std::size_t kept;
    };
    // The first 20 characters of the second reading end within its "date" key, so only the first
    // one survives. With nothing but the closing bracket gone, both do. A list inside an object
    // yields none, because the list must be the outermost value.
    const std::vector<Case> cases{
        {"cut inside an element", "[" + one + "," + two.substr(0, 20), 1},
        {"cut after an element", "[" + one + "," + two, 2},
        {"garbage after the list", "[" + one + "]x", 1},
        {"an empty file", "", 0},
        {"an object, not a list", "{\"readings\":[" + one + "]}", 0},
        {"a number", "12", 0},
        {"bytes that are not UTF-8", "[" + one + ",{\"driveID\":\"\xFF\"", 1},
    };
    for (const auto& c : cases) {
        const auto decoded = ReadingsFile::decode(c.text);
        EXPECT_TRUE(decoded.damage) << c.name;
        EXPECT_EQ(decoded.readings.size(), c.kept) << c.name;
    }
}

// gtest builds a new fixture for each test, so each starts with an empty folder of its own.
class ReadingsFileOnDisk : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder folder;
    // Built from folder, so it must be declared after it.
    fs::path file = folder / "readings.json";

    std::vector<fs::path> setAside() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            if (entry.path().filename().string().starts_with("readings.json.unreadable-")) found.push_back(entry.path());
        }
        return found;
    }
};

TEST_F(ReadingsFileOnDisk, SaveAndLoad)
{
    // Nothing has been saved yet, and a missing file is told apart from an unreadable one.
    EXPECT_EQ(ReadingsFile::load(file, now).state, LoadState::missing);
    const auto readings = variedReadings();
    ASSERT_TRUE(ReadingsFile::save(file, readings).ok());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only the owner may read or write the saved file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto loaded = ReadingsFile::load(file, now);
    EXPECT_EQ(loaded.state, LoadState::loaded);
    EXPECT_EQ(loaded.readings, readings);
    EXPECT_TRUE(setAside().empty());
}

TEST_F(ReadingsFileOnDisk, AnUnreadableFileIsMovedAsideWithWhatCouldBeRead)
{
    const std::string text = "[" + readingText("2026-12-13T09:00:00Z") + ",{\"driveID\":";
    TestSupport::writeFile(file, text);
    const auto loaded = ReadingsFile::load(file, now);
    EXPECT_EQ(loaded.state, LoadState::setAside);
    EXPECT_EQ(loaded.readings.size(), 1u);
    // With the broken file out of the way, a new one can be written without destroying anything.
    EXPECT_TRUE(loaded.safeToWrite());
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(setAside().size(), 1u);
    EXPECT_EQ(loaded.setAsidePath, setAside()[0]);
    EXPECT_EQ(TestSupport::readFile(loaded.setAsidePath), text); // kept byte for byte
    // The time passed to load names the copy, here 2026-12-13T12:00:00Z without its dashes and
    // colons.
    EXPECT_EQ(loaded.setAsidePath.filename(), "readings.json.unreadable-20261213T120000Z");

    // A folder in the file's place cannot be read either.
    fs::create_directory(file);
    // The time is the same as before, so the name it gives is already taken by the first copy.
    // Setting the folder aside must work despite that.
    EXPECT_EQ(ReadingsFile::load(file, now).state, LoadState::setAside);
}

TEST_F(ReadingsFileOnDisk, TheHistoryKeepsWhatItReadAndSetsTheOldFileAsideBeforeWritingOverIt)
{
    // One element the app cannot read among readings of two drives.
    const std::string text = "[" + readingText("2026-12-13T09:00:00Z") + R"(,{"driveID":"S1","tier":"critical"},)" +
                             readingText("2026-12-13T10:00:00Z") + "]";
    TestSupport::writeFile(file, text);

    // S1's last good reading is from 10:00. The round at 10:30 comes too soon after it to add
    // another, while the one at 12:00 adds one and so causes the first write.
    ReadingHistory history(file);
    // A round that appends nothing changes nothing: the list is read, the file stays as it was.
    EXPECT_FALSE(history.record({drive("S1", DriveSummary::Kind::usb)}, 400, std::nullopt,
                                *Support::parseIsoDate("2026-12-13T10:30:00Z")));
    EXPECT_EQ(history.readings().size(), 2u);
    EXPECT_EQ(TestSupport::readFile(file), text);
    EXPECT_TRUE(setAside().empty());

    // The first write moves the old file aside whole, then writes the readings the app has.
    EXPECT_TRUE(history.record({drive("S1", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    ASSERT_EQ(setAside().size(), 1u);
    EXPECT_EQ(TestSupport::readFile(setAside()[0]), text);
    const auto stored = ReadingsFile::load(file, now);
    EXPECT_EQ(stored.readings, history.readings());
    // The two readings that could be read plus the new one; the skipped element lives on only in
    // the file set aside.
    EXPECT_EQ(stored.readings.size(), 3u);

    // Later writes replace the app's own file without setting anything more aside.
    EXPECT_TRUE(history.record({drive("S2", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    EXPECT_EQ(setAside().size(), 1u);
    EXPECT_EQ(ReadingsFile::load(file, now).readings.size(), 4u);
}

TEST_F(ReadingsFileOnDisk, AFileThatCannotBeMovedAsideIsNeverWrittenOver)
{
    const std::string text = "[" + readingText("2026-12-13T09:00:00Z") + ",{\"driveID\":\"S1\",\"tier\":3}]";
    TestSupport::writeFile(file, text);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0500), 0); // nothing can be renamed or made in the folder
    ReadingHistory history(file);
    // True although nothing could be stored: the result tells that the list changed, not that the
    // file was written.
    EXPECT_TRUE(history.record({drive("S1", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    EXPECT_EQ(history.readings().size(), 2u); // kept in memory
    // The checks since the first chmod are EXPECT and not ASSERT, because leaving early would keep
    // the folder locked and an ordinary user could not delete its files.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0700), 0);
    // Root is not held back by the folder's mode, so for root the file has already been set aside
    // and written. The counts at the end hold either way.
    if (::geteuid() != 0) {
        EXPECT_EQ(TestSupport::readFile(file), text);
        EXPECT_TRUE(setAside().empty());
    }
    // Once the folder can be written, the next change moves it aside and writes.
    EXPECT_TRUE(history.record({drive("S2", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    EXPECT_EQ(setAside().size(), 1u);
    // The stored reading, the one for S1 that was held in memory, and the new one for S2.
    EXPECT_EQ(ReadingsFile::load(file, now).readings.size(), 3u);
}

TEST_F(ReadingsFileOnDisk, ARoundThatChangesNothingLeavesTheFileUntouched)
{
    ReadingHistory history(file);
    const auto drives = std::vector<DriveSummary>{drive("S1", DriveSummary::Kind::usb)};
    // Ten minutes before now, so the second round adds nothing and has no cause to write.
    ASSERT_TRUE(history.record(drives, 400, std::nullopt, secondsAgo(600)));
    const auto written = fs::last_write_time(file);
    const auto text = TestSupport::readFile(file);
    fs::last_write_time(file, written - std::chrono::hours(1)); // so a rewrite would show
    EXPECT_FALSE(history.record(drives, 400, std::nullopt, now));
    EXPECT_EQ(fs::last_write_time(file), written - std::chrono::hours(1));
    EXPECT_EQ(TestSupport::readFile(file), text);
}

TEST_F(ReadingsFileOnDisk, AnEmptyListReadsTheFileAgainAndDeleteAllStartsOver)
{
    ReadingHistory history(file);
    // Written after the history was made, so the reading can only turn up if record looks at the
    // file again while its list is empty.
    TestSupport::writeFile(file, "[" + readingText("2026-12-13T11:30:00Z") + "]");
    // Only limited internal drives: nothing to append, but the stored list is picked up.
    EXPECT_FALSE(history.record({drive("S9", DriveSummary::Kind::internalSSD, Tier::limited)}, 400, std::nullopt, now));
    EXPECT_EQ(history.readings().size(), 1u);

    history.deleteAll();
    EXPECT_TRUE(history.readings().empty());
    EXPECT_FALSE(fs::exists(file));
    // The 11:30 reading is gone from memory as well as from disk: it neither holds back this new
    // reading nor comes back beside it, so the file ends with one.
    EXPECT_TRUE(history.record({drive("S1", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    EXPECT_EQ(ReadingsFile::load(file, now).readings.size(), 1u);
    Reading::deleteFile(file);
    Reading::deleteFile(file); // a missing file is no error
    EXPECT_FALSE(fs::exists(file));
}

TEST(ReadingsFilePlace, ReadingsLiveInThePrivateDataFolder)
{
    TestSupport::TemporaryFolder home;
    // Declared after home, so the variable is put back before the folder goes.
    TestSupport::ScopedEnvironment moved("PELLORAN_HOME", home.path().string());
    const auto file = Reading::fileURL();
    EXPECT_EQ(file, home / "data" / "readings.json");
    struct stat info {};
    // Asking for the path also makes the folder: home started empty and nothing else here creates
    // "data". Its mode lets in the owner alone.
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}
