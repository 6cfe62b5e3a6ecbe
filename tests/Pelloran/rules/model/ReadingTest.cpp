#include "Pelloran/rules/model/Reading.h"
#include "Pelloran/rules/model/ReadingsFile.h"
#include "Pelloran/rules/model/ReportSummaries.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"
#include "TestSupport/TestSupport.h"
#include "ReadingSamples.h"
#include "SampleRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

using namespace Pelloran;
using namespace ReadingSamples;
using Kind = DriveSummary::Kind;

TEST(Reading, FromASummary)
{
    const DriveSummary summary = SampleRecords::fullSummary();
    const Reading reading = Reading::fromSummary(summary, now);
    EXPECT_EQ(reading.driveID, "S5STNF0T812345X");
    EXPECT_EQ(reading.date, now);
    EXPECT_EQ(reading.tier, "warning");
    EXPECT_EQ(reading.score, 58);
    EXPECT_EQ(reading.lifeLeft, 91);
    EXPECT_EQ(reading.temperatureC, 41);
    EXPECT_EQ(reading.writtenBytes, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(reading.spare, 84);
    EXPECT_EQ(reading.dataErrors, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(reading.errorLogEntries, std::nullopt); // its health log has no such row
    EXPECT_EQ(reading.forecastYears, 5.38);           // (3.5 + 7.25) / 2 = 5.375, halves away from zero
    EXPECT_FALSE(reading.swapOutBytes);               // only the hourly append fills the swap figures
    EXPECT_FALSE(reading.bootDate);

    const Reading bare = Reading::fromSummary(SampleRecords::minimalSummary(), now);
    EXPECT_EQ(bare.tier, "limited");
    EXPECT_FALSE(bare.score || bare.lifeLeft || bare.temperatureC || bare.writtenBytes || bare.spare ||
                 bare.dataErrors || bare.errorLogEntries || bare.forecastYears);
}

TEST(Reading, ForecastYearsIsTheMiddleToTwoDecimals)
{
    struct Case {
        double low, high, expected;
    };
    for (const auto& c : std::vector<Case>{{3.0, 4.5, 3.75}, {0.1, 0.15, 0.13}, {2.0, 2.0, 2.0}, {0.0, 0.009, 0.0}}) {
        DriveSummary summary = drive("S1", Kind::internalSSD);
        summary.forecast = DriveKit::LifeForecast{c.low, c.high, DriveKit::LifeForecast::Confidence::medium, false};
        EXPECT_EQ(Reading::fromSummary(summary, now).forecastYears, c.expected) << c.low << "–" << c.high;
    }
}

TEST(Reading, ErrorLogEntriesComeFromTheHealthLogRow)
{
    using Field = DriveSummary::Field;
    struct Case {
        const char* name;
        std::vector<Field> log;
        std::optional<std::uint64_t> expected;
    };
    const std::vector<Case> cases{
        {"grouped digits", {{"Error log entries", "1,234", "", "Error log entries"}}, 1234},
        {"a key-less row found by its label", {{"Error log entries", "12", "", std::nullopt}}, 12},
        {"no digits", {{"Error log entries", "none", "", "Error log entries"}}, std::nullopt},
        {"no such row", {{"Temperature", "41 °C", "", "Temperature"}}, std::nullopt},
        {"a keyed row wins over an earlier label",
         {{"Error log entries", "7", "", std::nullopt}, {"Fehlerprotokoll", "9", "", "Error log entries"}},
         9},
        {"another row keyed with the label's text loses to the key",
         {{"Error log entries", "5", "", "Media errors"}, {"Einträge", "3", "", "Error log entries"}},
         3},
    };
    for (const auto& c : cases) {
        DriveSummary summary = drive("S1", Kind::internalSSD);
        summary.healthLog = c.log;
        EXPECT_EQ(Reading::fromSummary(summary, now).errorLogEntries, c.expected) << c.name;
    }
}

// The health log's counts are written in the running language's digits: the
// reading keeps the count whatever the language.
TEST(Reading, ErrorLogEntriesAreKeptInEveryLanguage)
{
    DriveKit::NVMeHealth health;
    health.errorLogEntries = 123'456;
    for (const char* locale : {"en_US", "ar_EG", "hi_IN", "th_TH"}) {
        const TestSupport::ScopedLocale language(locale);
        DriveSummary summary = drive("S1", Kind::internalSSD);
        summary.healthLog = healthLogRows(health.details(), true);
        EXPECT_EQ(Reading::fromSummary(summary, now).errorLogEntries, 123'456U) << locale;
    }
}

TEST(Reading, DigitsValue)
{
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases{
        {"1,234", 1234},
        {"1 2 3 entries", 123},
        {"0", 0},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", std::nullopt}, // does not fit
        {"", std::nullopt},
        {"none", std::nullopt},
        {"\u0661\u0662\u066C\u0663\u0664", 1234}, // Arabic-Indic digits, as Arabic writes a count
        {"\u0967\u0968", 12},                    // Devanagari digits
        {"1\u0662", 12},                          // digits of two scripts still read as one number
        {"12\u00BD", std::nullopt},       // a vulgar fraction
        {"2\u00B3", std::nullopt},        // a superscript
        {"7\u20E3", std::nullopt},        // a digit with a combining keycap is one character
        {"\u4E07", std::nullopt},         // a CJK numeral
        {"x\xFF" "5", 5},                 // a byte that is no character is dropped
        {"1.5 MB", 15},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(digitsValue(text), expected) << text;
}

namespace {

std::vector<Reading> appended(const std::vector<DriveSummary>& drives, const std::vector<Reading>& readings,
                              std::int64_t keepDays = 400, std::optional<Pelloran::SystemStats> system = std::nullopt)
{
    return Reading::appendHourly(drives, readings, keepDays, system, now);
}

std::size_t readingsOf(const std::vector<Reading>& readings, const std::string& id)
{
    return static_cast<std::size_t>(
        std::count_if(readings.begin(), readings.end(), [&](const Reading& reading) { return reading.driveID == id; }));
}

} // namespace

TEST(Reading, OneReadingPerDrivePerHour)
{
    struct Case {
        const char* name;
        std::vector<Reading> stored;
        bool appends;
    };
    const std::vector<Case> cases{
        {"no reading yet", {}, true},
        {"last reading 3599 s old", {R(secondsAgo(3599), "S1")}, false},
        {"last reading 3600 s old", {R(secondsAgo(3600), "S1")}, true},
        {"another drive's recent reading does not count", {R(secondsAgo(60), "S2")}, true},
        {"the reading nearest the end decides, whatever the dates",
         {R(secondsAgo(600), "S1"), R(secondsAgo(7200), "S1")},
         true},
        {"a recent reading at the end holds it back", {R(secondsAgo(7200), "S1"), R(secondsAgo(600), "S1")}, false},
        {"a last reading 30 s ahead (a small clock step) holds it back", {R(secondsAgo(-30), "S1")}, false},
        {"a last reading 60 s ahead still holds it back", {R(secondsAgo(-60), "S1")}, false},
        // The clock was set back: the reading taken before no longer blocks new ones for as long as the clock lags.
        {"a last reading 61 s ahead does not", {R(secondsAgo(-61), "S1")}, true},
        {"a last reading two days ahead does not", {R(daysAgo(-2), "S1")}, true},
    };
    for (const auto& c : cases) {
        const auto result = appended({drive("S1", Kind::usb)}, c.stored);
        EXPECT_EQ(readingsOf(result, "S1"), readingsOf(c.stored, "S1") + (c.appends ? 1 : 0)) << c.name;
        // Nothing stored is changed, reordered or lost.
        ASSERT_GE(result.size(), c.stored.size()) << c.name;
        EXPECT_TRUE(std::equal(c.stored.begin(), c.stored.end(), result.begin())) << c.name;
        if (c.appends) {
            EXPECT_EQ(result.back().date, now) << c.name;
        }
    }
}

// Two listed drives that report one serial (identical drives whose
// enclosures report the same one) each have the readings of their own row:
// each gets its hourly reading, its figures are never the other's, and a
// reading stored with its row keeps it through readings.json. Readings kept
// before rows were stay with the id (they cannot be told apart).
TEST(Reading, TwinsThatReportOneSerialKeepReadingsOfTheirOwnRow)
{
    auto offsite = drive("WD-WCC7K1234567", Kind::usb);
    offsite.usbKey = "337641472-4000787030016";
    offsite.bsdName = "disk10";
    offsite.temperatureC = 31;
    auto vault = offsite;
    vault.usbKey = "338690048-4000787030016";
    vault.bsdName = "disk11";
    vault.temperatureC = 55;
    const std::vector<DriveSummary> listed{offsite, vault};

    auto readings = appended(listed, {});
    ASSERT_EQ(readings.size(), 2u) << "each twin gets its own reading";
    EXPECT_EQ(readings[0].listKey, ListKey("337641472-4000787030016"));
    readings = appended(listed, readings);
    EXPECT_EQ(readings.size(), 2u) << "and only one an hour";

    const auto decoded = ReadingsFile::decode(ReadingsFile::encode(readings));
    ASSERT_EQ(decoded.readings, readings);
    const auto ofOffsite = readingsOfDrive(decoded.readings, offsite, listed);
    const auto ofVault = readingsOfDrive(decoded.readings, vault, listed);
    ASSERT_EQ(ofOffsite.size(), 1u);
    ASSERT_EQ(ofVault.size(), 1u);
    EXPECT_EQ(ofOffsite[0].temperatureC, 31);
    EXPECT_EQ(ofVault[0].temperatureC, 55);
    // Alone, a drive has every reading of its serial, wherever it was plugged in.
    auto moved = offsite;
    moved.usbKey = "339738624-4000787030016";
    EXPECT_EQ(readingsOfDrive(decoded.readings, moved, {moved}).size(), 2u);

    Reading older = readings[0];
    older.listKey.reset();
    EXPECT_EQ(readingsOfDrive({older}, offsite, listed).size(), 1u);
    EXPECT_EQ(readingsOfDrive({older}, vault, listed).size(), 1u);
}

TEST(Reading, LimitedDrivesGetReadingsOnlyOverUSBOrAsSDCards)
{
    struct Case {
        Kind kind;
        Tier tier;
        bool gets;
    };
    const std::vector<Case> cases{
        {Kind::internalSSD, Tier::limited, false}, {Kind::thunderbolt, Tier::limited, false},
        {Kind::other, Tier::limited, false},       {Kind::usb, Tier::limited, true},
        {Kind::sdCard, Tier::limited, true},       {Kind::internalSSD, Tier::healthy, true},
        {Kind::other, Tier::failed, true},
    };
    for (const auto& c : cases) {
        const auto result = appended({drive("S1", c.kind, c.tier)}, {});
        ASSERT_EQ(result.size(), c.gets ? 1u : 0u) << static_cast<int>(c.kind);
        if (c.gets) {
            EXPECT_EQ(result[0].tier, rawValue(c.tier));
        }
    }
}

// The disk a Linux computer runs from (a virtio disk without health data) is
// its own disk: its limited readings carry the swap figures; another limited
// internal disk gets no readings.
TEST(Reading, TheLimitedDiskALinuxComputerRunsFromCarriesTheSwapFigures)
{
    Pelloran::SystemStats system;
    system.swapOutBytesSinceBoot = 4'096'000;
    system.bootDate = *Support::parseIsoDate("2026-12-13T08:00:00Z");
    DriveSummary root = drive("vda", Kind::other, Tier::limited);
    root.isInternal = true;
    root.systemDisk = true;
    DriveSummary data = drive("vdb", Kind::other, Tier::limited);
    data.isInternal = true;
    const auto result = appended({root, data}, {}, 400, system);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].driveID, "vda");
    EXPECT_EQ(result[0].tier, "limited");
    EXPECT_EQ(result[0].swapOutBytes, 4'096'000u);
    EXPECT_EQ(result[0].bootDate, system.bootDate);
}

TEST(Reading, TheInternalDrivesReadingCarriesTheSwapFigures)
{
    Pelloran::SystemStats system;
    system.swapOutBytesSinceBoot = 6'000'000'000;
    system.bootDate = *Support::parseIsoDate("2026-12-13T08:00:00Z");
    const Reading earlier = R(daysAgo(1), "INTERNAL");
    const std::vector<DriveSummary> drives{drive("INTERNAL", Kind::internalSSD), drive("EXTERNAL", Kind::usb),
                                           drive("TB", Kind::thunderbolt)};

    const auto result = appended(drives, {earlier}, 400, system);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[0], earlier); // earlier readings are not changed
    EXPECT_EQ(result[1].driveID, "INTERNAL");
    EXPECT_EQ(result[1].swapOutBytes, 6'000'000'000u);
    EXPECT_EQ(result[1].bootDate, system.bootDate);
    for (const std::size_t i : {2u, 3u}) {
        EXPECT_FALSE(result[i].swapOutBytes) << result[i].driveID;
        EXPECT_FALSE(result[i].bootDate) << result[i].driveID;
    }
    EXPECT_EQ(result[2].driveID, "EXTERNAL"); // drives are taken in the order given
    EXPECT_EQ(result[3].driveID, "TB");

    // No system statistics: the internal drive's reading has no swap figures.
    const auto without = appended({drive("INTERNAL", Kind::internalSSD)}, {});
    ASSERT_EQ(without.size(), 1u);
    EXPECT_FALSE(without[0].swapOutBytes || without[0].bootDate);

    // A start-up date that could not be read stays absent while the count is stored.
    system.bootDate.reset();
    const auto noBoot = appended({drive("INTERNAL", Kind::internalSSD)}, {}, 400, system);
    EXPECT_EQ(noBoot[0].swapOutBytes, 6'000'000'000u);
    EXPECT_FALSE(noBoot[0].bootDate);
}

TEST(Reading, OldReadingsArePrunedAndAKeepOfNoDaysKeepsOne)
{
    struct Case {
        std::int64_t keepDays;
        std::int64_t ageSeconds;
        bool kept;
    };
    const std::vector<Case> cases{
        {400, 400 * 86'400, true},       // exactly at the cut-off
        {400, 400 * 86'400 + 1, false},  // a second older
        {30, 29 * 86'400, true},
        {30, 31 * 86'400, false},
        // 0 days or fewer would empty the history: the least kept is one day.
        {0, 23 * 3600, true},
        {0, 25 * 3600, false},
        {-7, 23 * 3600, true},
        {-7, 25 * 3600, false},
        {std::numeric_limits<std::int64_t>::min(), 86'400, true},
        {std::numeric_limits<std::int64_t>::max(), 100 * 365 * 86'400LL, true}, // older than any date: nothing goes
    };
    for (const auto& c : cases) {
        const Reading old = R(secondsAgo(c.ageSeconds), "S1");
        const auto result = appended({drive("S2", Kind::usb)}, {old}, c.keepDays);
        ASSERT_FALSE(result.empty()) << c.keepDays;
        EXPECT_EQ(result.back().driveID, "S2") << c.keepDays; // the reading just taken always stays
        EXPECT_EQ(result.front() == old, c.kept) << c.keepDays << " days, " << c.ageSeconds << " s old";
    }
    // A reading dated ahead of now (the clock was set back) is never pruned.
    const Reading ahead = R(daysAgo(-30), "S1");
    EXPECT_EQ(appended({}, {ahead}, 1).size(), 1u);
}
