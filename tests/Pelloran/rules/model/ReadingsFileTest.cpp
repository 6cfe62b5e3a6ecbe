/*
 * Checks how the reading history goes to JSON text and back, how it is kept on disk, and how the
 * list in memory and the file stay in step. The first tests work on strings through encode and
 * decode; the later ones share a fixture with a folder and a readings.json path, and compare the
 * file with the list of a ReadingHistory. Dates are passed in rather than taken from the clock, so
 * whether a round appends follows from the dates a test picks. Where a save is split up, the order
 * is appendHourly, beginSave, running the returned write, then finishSave, and a deletion may fall
 * in between.
 */
#include "Pelloran/rules/model/ReadingHistory.h"
#include "Pelloran/rules/model/ReadingsFile.h"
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
    // The largest unsigned 64-bit value does not fit a signed integer or survive a trip through a
    // double, so it shows whether byte counts stay unsigned integers all the way.
    full.swapOutBytes = std::numeric_limits<std::uint64_t>::max();
    full.bootDate = *Support::parseIsoDate("2026-12-13T08:00:00Z");
    // A zero is a value and has to come back as zero, not as an absent field.
    full.errorLogEntries = 0;
    full.score = std::numeric_limits<std::int64_t>::min();
    full.temperatureC = -40;
    // The id mixes characters JSON must escape (quote, backslash, tab, a control character) with
    // multi-byte UTF-8 that has to come back unchanged.
    Reading odd = R(*Support::parseIsoDate("1970-01-01T00:00:00Z"), "quote \" backslash \\ tab \t bell \x07 é ✓");
    odd.tier = "limited";
    odd.forecastYears = 3.0; // stays a number with a fraction
    // A signed 64-bit count of nanoseconds since 1970 ends less than two seconds after this date;
    // the 1678 date below lies near the other end of that range.
    Reading tiny = R(*Support::parseIsoDate("2262-04-11T23:47:15Z"), "S2");
    // Writing a fixed two or six decimals would turn this into zero.
    tiny.forecastYears = 1e-7;
    Reading large = R(*Support::parseIsoDate("1678-01-01T00:00:00Z"), "S3");
    // The fraction is an eighth, exact in binary, but the number needs twelve significant digits,
    // so output cut to six would not read back equal.
    large.forecastYears = 123456789.125;
    return {full, odd, tiny, large, R(now, "S4")};
}

// Builds one element as raw text, with nothing escaped or checked, so that cases can be malformed.
// The extra part goes in just before the closing brace and must start with its own comma. It may
// repeat a key already written, which is how the cases with a null or a list as the tier are made.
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
    const auto parsed = nlohmann::json::parse(text);
    ASSERT_EQ(parsed.size(), readings.size());
    // Element 1 is the reading with a forecast of 3.0: it must be written as 3.0, because a bare 3
    // would parse as an integer.
    EXPECT_TRUE(parsed[1]["forecastYears"].is_number_float());

    const auto decoded = ReadingsFile::decode(text);
    ASSERT_EQ(decoded.readings.size(), readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
        EXPECT_EQ(decoded.readings[i], readings[i]) << i;
        // Readings that compare equal must also hash equal, or hashed containers would treat a
        // reloaded reading as a new one.
        EXPECT_EQ(std::hash<Reading>{}(decoded.readings[i]), std::hash<Reading>{}(readings[i])) << i;
    }
    // Encoding what was decoded gives the same bytes, so loading and saving again does not make
    // the file drift.
    EXPECT_EQ(ReadingsFile::encode(decoded.readings), text);
    EXPECT_EQ(decoded.skipped, 0u);
    EXPECT_FALSE(decoded.damage);

    // An empty history is written as an empty list, which reads as undamaged; an empty text,
    // tested further down, counts as damage.
    EXPECT_EQ(ReadingsFile::encode({}), "[]");
    EXPECT_TRUE(ReadingsFile::decode("[]").readings.empty());
    EXPECT_FALSE(ReadingsFile::decode(" [ ] ").damage);
}

// Each key is the field's name; a field without a value is left out, never
// written as null; dates are whole seconds in UTC.
TEST(ReadingsFile, AReadingIsWrittenWithItsPresentFieldsOnly)
{
    const Reading bare = R(*Support::parseIsoDate("2026-12-13T10:00:00Z"), "disk7");
    // Comparing the text itself also fixes the order of the keys and the absence of spaces, which
    // the parsed comparison below does not see.
    EXPECT_EQ(ReadingsFile::encode({bare}), R"([{"driveID":"disk7","date":"2026-12-13T10:00:00Z","tier":"healthy"}])");

    Reading full = bare;
    full.tier = "watch";
    full.score = 71;
    full.lifeLeft = 88;
    full.temperatureC = -5;
    // Above the signed 64-bit maximum of about 9.22e18 but below the unsigned one of about
    // 1.84e19, so a signed conversion would fail here.
    full.writtenBytes = 18'000'000'000'000'000'000u;
    full.swapOutBytes = 1;
    full.bootDate = *Support::parseIsoDate("2026-12-13T08:00:00Z");
    full.spare = 100;
    full.dataErrors = 0;
    full.errorLogEntries = 12;
    full.forecastYears = 3.75;
    EXPECT_EQ(nlohmann::json::parse(ReadingsFile::encode({full}))[0],
              nlohmann::json::parse(R"({"driveID":"disk7","date":"2026-12-13T10:00:00Z","tier":"watch","score":71,
                  "lifeLeft":88,"temperatureC":-5,"writtenBytes":18000000000000000000,"swapOutBytes":1,
                  "bootDate":"2026-12-13T08:00:00Z","spare":100,"dataErrors":0,"errorLogEntries":12,
                  "forecastYears":3.75})"));

    // Fractions of a second are accepted and lost on the way through the file.
    const auto fractional = ReadingsFile::decode(
        R"([{"driveID":"disk7","date":"2026-12-13T10:00:00.750Z","tier":"healthy","score":null,"addedLater":[1,2]}])");
    // The null score reads as absent and the unknown key is dropped, so encoding again gives
    // exactly the text of the bare reading, without the 0.750 s.
    ASSERT_EQ(fractional.readings.size(), 1u);
    EXPECT_FALSE(fractional.readings[0].score);
    EXPECT_EQ(ReadingsFile::encode(fractional.readings), ReadingsFile::encode({bare}));
}

TEST(ReadingsFile, TextThatIsNotUTF8IsRepairedOnTheWayOut)
{
    // The last byte opens a two-byte UTF-8 sequence that is never completed. The JSON library's
    // dump throws on such text by default, so without the repair one bad serial would stop the
    // whole list from being written.
    Reading reading = R(now, "serial\xC3");
    const auto text = ReadingsFile::encode({reading});
    const auto decoded = ReadingsFile::decode(text);
    ASSERT_EQ(decoded.readings.size(), 1u);
    EXPECT_EQ(decoded.readings[0].driveID, "serial\uFFFD");
}

TEST(ReadingsFile, EachElementIsReadOnItsOwn)
{
    // The flag says whether the element yields a reading; when it does not, exactly one element
    // must be counted as skipped.
    struct Case {
        const char* name;
        std::string element;
        bool reads;
    };
    const std::string date = "2026-12-13T10:00:00Z";
    // For a repeated key the last value decides, in both directions. Whole numbers may be spelled
    // 90.0 or 1e3, but 90.5 loses the element rather than being rounded. The two overflow cases
    // are each one past the limit: 18446744073709551616 is 2^64 for an unsigned count, and
    // 9223372036854775808 is 2^63 for the signed score.
    const std::vector<Case> cases{
        {"a whole reading", readingText(date, R"(,"score":90,"spare":100,"forecastYears":4.5)"), true},
        {"null optionals", readingText(date, R"(,"score":null,"bootDate":null,"forecastYears":null)"), true},
        {"an integral number with a fraction", readingText(date, R"(,"score":90.0,"writtenBytes":1e3)"), true},
        {"unknown keys, nested", readingText(date, R"(,"later":{"a":[1,{"b":2}]},"more":[[]])"), true},
        {"a later key replaces an earlier bad one", readingText(date, R"(,"score":"x","score":5)"), true},
        {"a fractional date", readingText("2026-12-13T10:00:00.25Z"), true},
        {"a date with an offset", readingText("2026-12-13T11:00:00+01:00"), true},
        {"no tier", R"({"driveID":"S1","date":")" + date + R"("})", false},
        {"no drive id", R"({"date":")" + date + R"(","tier":"healthy"})", false},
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
        const auto decoded = ReadingsFile::decode(text);
        // The text as a whole is valid JSON here, so a bad element counts as skipped and not as
        // damage, which is kept for text that breaks or is no list.
        EXPECT_FALSE(decoded.damage) << c.name;
        EXPECT_EQ(decoded.readings.size(), c.reads ? 3u : 2u) << c.name;
        EXPECT_EQ(decoded.skipped, c.reads ? 0u : 1u) << c.name;
        if (!c.reads) {
            EXPECT_FALSE(decoded.firstSkipped.empty()) << c.name;
        }
    }
}

TEST(ReadingsFile, AFileBrokenPartWayKeepsTheReadingsBeforeTheBreak)
{
    const std::string one = readingText("2026-12-13T09:00:00Z");
    const std::string two = readingText("2026-12-13T10:00:00Z");
    struct Case {
        const char* name;
        std::string text;
        std::size_t kept;
    };
    // An element counts once its closing brace has been read: cut after the second one, both are
    // kept although the list never closes. Text after the list is damage too, yet what came before
    // it stays. Readings inside an object are not looked for.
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

// Each test gets a fresh fixture object from GoogleTest. The folder is declared before the file
// because the path is built from it and members are initialised in that order.
class ReadingsFileOnDisk : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder folder;
    fs::path file = folder / "readings.json";

    // Finds files moved aside by the start of their name, since the rest carries a time. Directory
    // order is unspecified, so callers check that there is exactly one before they use the first.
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
    // A file that does not exist has a state of its own and is not treated as unreadable.
    EXPECT_EQ(ReadingsFile::load(file, now).state, LoadState::missing);
    const auto readings = variedReadings();
    ASSERT_TRUE(ReadingsFile::save(file, readings).ok());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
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
    // Writing is allowed again because the old file has been moved out of the way, not because its
    // content was repaired.
    EXPECT_TRUE(loaded.safeToWrite());
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(setAside().size(), 1u);
    EXPECT_EQ(loaded.setAsidePath, setAside()[0]);
    EXPECT_EQ(TestSupport::readFile(loaded.setAsidePath), text); // kept byte for byte
    // The stamp is the date given to load, in UTC without separators: 2026-12-13T12:00:00Z becomes
    // 20261213T120000Z.
    EXPECT_EQ(loaded.setAsidePath.filename(), "readings.json.unreadable-20261213T120000Z");

    // A folder in the file's place cannot be read either.
    fs::create_directory(file);
    // The same date gives the same stamp, and that name is already taken by the first file, yet
    // the folder must still be reported as set aside.
    EXPECT_EQ(ReadingsFile::load(file, now).state, LoadState::setAside);
}

TEST_F(ReadingsFileOnDisk, TheHistoryKeepsWhatItReadAndSetsTheOldFileAsideBeforeWritingOverIt)
{
    // One element the app cannot read among readings of two drives.
    const std::string text = "[" + readingText("2026-12-13T09:00:00Z") + R"(,{"driveID":"S1","tier":"critical"},)" +
                             readingText("2026-12-13T10:00:00Z") + "]";
    TestSupport::writeFile(file, text);

    ReadingHistory history(file);
    // A round that appends nothing changes nothing: the list is read, the file stays as it was.
    EXPECT_FALSE(history.record({drive("S1", DriveSummary::Kind::usb)}, 400, std::nullopt,
                                *Support::parseIsoDate("2026-12-13T10:30:00Z")));
    // S1 was last read at 10:00 and the round is at 10:30, 1800 s later and short of the 3600 s
    // needed, so nothing is appended. The two elements that read are held; the one without a date
    // is not.
    EXPECT_EQ(history.readings().size(), 2u);
    EXPECT_EQ(TestSupport::readFile(file), text);
    EXPECT_TRUE(setAside().empty());

    // The first write moves the old file aside whole, then writes the readings the app has.
    EXPECT_TRUE(history.record({drive("S1", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    // At noon the last reading of S1 is 7200 s old, so one is appended and the list goes from two
    // to three.
    ASSERT_EQ(setAside().size(), 1u);
    EXPECT_EQ(TestSupport::readFile(setAside()[0]), text);
    const auto stored = ReadingsFile::load(file, now);
    EXPECT_EQ(stored.readings, history.readings());
    EXPECT_EQ(stored.readings.size(), 3u);

    // Later writes replace the app's own file without setting anything more aside.
    EXPECT_TRUE(history.record({drive("S2", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    // S2 has no reading yet, so it gets one at the same date and the count rises to four, while
    // the number of files set aside stays at one.
    EXPECT_EQ(setAside().size(), 1u);
    EXPECT_EQ(ReadingsFile::load(file, now).readings.size(), 4u);
}

TEST_F(ReadingsFileOnDisk, AFileThatCannotBeMovedAsideIsNeverWrittenOver)
{
    const std::string text = "[" + readingText("2026-12-13T09:00:00Z") + ",{\"driveID\":\"S1\",\"tier\":3}]";
    TestSupport::writeFile(file, text);
    // Renaming needs write permission on the folder, not on the file, so taking it away blocks the
    // move aside.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0500), 0); // nothing can be renamed or made in the folder
    ReadingHistory history(file);
    // The result tells that the list changed, not that the file was written: it is true here even
    // when the write could not happen.
    EXPECT_TRUE(history.record({drive("S1", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    EXPECT_EQ(history.readings().size(), 2u); // kept in memory
    ASSERT_EQ(::chmod(folder.path().c_str(), 0700), 0);
    // Root is not held back by permission bits, so the move may succeed in that case and the old
    // text would no longer be in place.
    if (::geteuid() != 0) {
        EXPECT_EQ(TestSupport::readFile(file), text);
        EXPECT_TRUE(setAside().empty());
    }
    // Once the folder can be written, the next change moves it aside and writes.
    EXPECT_TRUE(history.record({drive("S2", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    // One file is set aside whether the move happened in the first round or had to wait for this
    // one, so the check holds for root too.
    EXPECT_EQ(setAside().size(), 1u);
    EXPECT_EQ(ReadingsFile::load(file, now).readings.size(), 3u);
}

TEST_F(ReadingsFileOnDisk, ARoundThatChangesNothingLeavesTheFileUntouched)
{
    ReadingHistory history(file);
    const auto drives = std::vector<DriveSummary>{drive("S1", DriveSummary::Kind::usb)};
    // Taken 600 s before now, this reading holds back the next round, so the second record has
    // nothing to append.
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
    // The history is created before the file exists, so the readings found below can only come
    // from a read made during record.
    ReadingHistory history(file);
    TestSupport::writeFile(file, "[" + readingText("2026-12-13T11:30:00Z") + "]");
    // Only limited internal drives: nothing to append, but the stored list is picked up.
    EXPECT_FALSE(history.record({drive("S9", DriveSummary::Kind::internalSSD, Tier::limited)}, 400, std::nullopt, now));
    EXPECT_EQ(history.readings().size(), 1u);

    history.deleteAll();
    EXPECT_TRUE(history.readings().empty());
    EXPECT_FALSE(fs::exists(file));
    // The deleted reading of S1 was 30 minutes old and would have held this one back; with it gone
    // the drive gets a reading at once.
    EXPECT_TRUE(history.record({drive("S1", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    EXPECT_EQ(ReadingsFile::load(file, now).readings.size(), 1u);
    Reading::deleteFile(file);
    Reading::deleteFile(file); // a missing file is no error
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ReadingsFileOnDisk, ALinkInTheFilesPlaceIsNotReadThrough)
{
    const auto elsewhere = folder / "elsewhere.json";
    const std::string named = "[" + readingText("2026-12-13T09:00:00Z") + "]";
    TestSupport::writeFile(elsewhere, named);
    fs::create_symlink(elsewhere, file);

    const auto loaded = ReadingsFile::load(file, now);
    EXPECT_EQ(loaded.state, LoadState::setAside);
    // The file the link names holds a good reading, so an empty list shows that the link was not
    // followed.
    EXPECT_TRUE(loaded.readings.empty());
    EXPECT_TRUE(fs::is_symlink(loaded.setAsidePath));
    // The status is taken of the link itself: a plain exists follows links and would also call a
    // dangling link absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));

    // The history then writes a file of its own there; what the link named stays as it was.
    ReadingHistory history(file);
    EXPECT_TRUE(history.record({drive("S1", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(ReadingsFile::load(file, now).readings, history.readings());
    EXPECT_EQ(TestSupport::readFile(elsewhere), named);
}

// A write runs away from the owner's thread: it saves the list as it stood
// when it began, one write at a time.
TEST_F(ReadingsFileOnDisk, AWriteSavesTheListAsItStoodWhenItBegan)
{
    ReadingHistory history(file);
    // This changes the list in memory; the write is a separate step that starts with beginSave.
    ASSERT_TRUE(history.appendHourly({drive("S1", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    auto save = history.beginSave(now);
    ASSERT_TRUE(save);
    EXPECT_TRUE(history.isSaving());
    EXPECT_FALSE(history.beginSave(now)) << "one write at a time";

    // A round that comes anyway works on its own copy.
    ASSERT_TRUE(history.appendHourly({drive("S2", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    (*save)();
    // Until this call the history counts as saving, even after the write itself has run.
    history.finishSave();
    // The file has S1 alone, as the list stood at beginSave; the reading of S2 is in memory and
    // needs a later save.
    EXPECT_EQ(ReadingsFile::load(file, now).readings.size(), 1u);
    EXPECT_EQ(history.readings().size(), 2u);
    EXPECT_FALSE(history.isSaving());
}

// "Delete all" while a write is under way: the write never puts the file back.
TEST_F(ReadingsFileOnDisk, DeleteAllCallsOffAWriteUnderWay)
{
    ReadingHistory history(file);
    // Puts a file on disk first, dated two hours back so that the next append is due. The deletion
    // then has both an existing file and a pending write to deal with.
    ASSERT_TRUE(history.record({drive("S1", DriveSummary::Kind::usb)}, 400, std::nullopt, secondsAgo(7200)));
    ASSERT_TRUE(history.appendHourly({drive("S1", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    auto save = history.beginSave(now);
    ASSERT_TRUE(save);

    history.deleteAll();
    EXPECT_TRUE(history.readings().empty());
    EXPECT_FALSE(fs::exists(file));
    (*save)();
    // The called-off write is still closed with finishSave, as a completed one is, before the next
    // record.
    history.finishSave();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::is_empty(folder.path())) << "no temporary file is left either";

    // The next change starts a new history.
    EXPECT_TRUE(history.record({drive("S2", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    EXPECT_EQ(ReadingsFile::load(file, now).readings, history.readings());
    EXPECT_EQ(history.readings().size(), 1u);
}

// The file read on a worker becomes the list only when the list is still
// empty and nothing was deleted since the read began.
TEST_F(ReadingsFileOnDisk, ALoadMadeElsewhereIsTakenOnlyWhileItStillHolds)
{
    const std::string text = "[" + readingText("2026-12-13T09:00:00Z") + "]";
    TestSupport::writeFile(file, text);
    ReadingHistory history(file);
    ASSERT_TRUE(history.needsLoad());

    // The ticket is taken before the read starts, so that a deletion during the read makes it out
    // of date. One taken afterwards would let the deleted readings back in.
    const auto ticket = history.loadTicket();
    auto beforeDeletion = ReadingsFile::load(file, now);
    history.deleteAll();
    EXPECT_FALSE(history.adopt(std::move(beforeDeletion), ticket));
    EXPECT_TRUE(history.readings().empty());

    TestSupport::writeFile(file, text);
    const auto version = history.version();
    // The deletion removed the file, so it was written again, and this ticket is newer than the
    // deletion. The order in which the two arguments are evaluated does not matter, as nothing is
    // deleted between them.
    EXPECT_TRUE(history.adopt(ReadingsFile::load(file, now), history.loadTicket()));
    EXPECT_EQ(history.readings().size(), 1u);
    // Adopting a list counts as a change, so a holder of the old version number can tell that the
    // readings are different.
    EXPECT_NE(history.version(), version);
    EXPECT_FALSE(history.needsLoad());
    // The ticket is current this time; the load is refused because it would replace readings
    // already in the list.
    EXPECT_FALSE(history.adopt(ReadingsFile::load(file, now), history.loadTicket())) << "the list holds readings";
    EXPECT_EQ(history.readings().size(), 1u);
}

// Without a file the history lives in memory only and deletes nothing on disk.
TEST(ReadingHistoryInMemory, KeepsTheListWithoutAFile)
{
    TestSupport::TemporaryFolder home;
    // Points the application's home at the temporary folder before the path is asked for, so the
    // file written next is not in the user's real data.
    TestSupport::ScopedEnvironment moved("PELLORAN_HOME", home.path().string());
    const auto stored = Reading::fileURL();
    TestSupport::writeFile(stored, "[]");
    ReadingHistory history({});
    EXPECT_FALSE(history.needsLoad());
    EXPECT_TRUE(history.record({drive("S1", DriveSummary::Kind::usb)}, 400, std::nullopt, now));
    // There is no path to write to, so no write is handed out although the list has just changed.
    EXPECT_FALSE(history.beginSave(now));
    history.deleteAll();
    EXPECT_TRUE(history.readings().empty());
    EXPECT_EQ(TestSupport::readFile(stored), "[]") << "the application's own file is not touched";
}

TEST(ReadingsFilePlace, ReadingsLiveInThePrivateDataFolder)
{
    TestSupport::TemporaryFolder home;
    TestSupport::ScopedEnvironment moved("PELLORAN_HOME", home.path().string());
    const auto file = Reading::fileURL();
    EXPECT_EQ(file, home / "data" / "readings.json");
    struct stat info {};
    // Nothing has been written yet, so the folder has to exist as soon as the path has been asked
    // for, and be open to its owner alone.
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}
