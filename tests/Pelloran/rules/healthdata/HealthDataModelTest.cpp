/*
 * Holds the health data pages to their rules by example: which tabs a drive gets and which one
 * opens, how they are titled, and how rows, problem counts, log numbers and volumes are laid out
 * and worded. The helpers build a drive, an indicator or a log row from fixed values; each test
 * then sets the few fields its rule depends on and compares the result with literal English text.
 * No device is read and no summary is shared between tests, so a failing case points at the rule
 * its fields exercise.
 */
#include "Pelloran/rules/healthdata/HealthDataModel.h"
#include "Pelloran/rules/healthdata/HealthDataTab.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Pelloran;
using Kind = DriveSummary::Kind;
using Tab = HealthDataTab;
using IndicatorStatus = DriveInsight::Indicator::Status;

namespace {

// Sets identity, kind and tier and nothing else, so indicators, log, volumes and RAID facts stay
// at their defaults. A test has to state the readings it relies on.
DriveSummary drive(Kind kind, Tier tier = Tier::healthy)
{
    DriveSummary summary;
    summary.id = "S1";
    summary.bsdName = "disk4";
    summary.name = "Backup";
    summary.kind = kind;
    summary.tier = tier;
    return summary;
}

// The status is the part that varies, as it decides which problem cell an indicator is counted in.
// The tabs test needs no more than one indicator being there.
DriveInsight::Indicator indicator(IndicatorStatus status)
{
    DriveInsight::Indicator made;
    made.label = "Row";
    made.status = status;
    return made;
}

// Rows made here differ by label alone, which is enough where a test counts rows, follows their
// order or needs a log that is not empty.
DriveSummary::Field field(std::string label) { return DriveSummary::Field{std::move(label), "v", "", std::nullopt}; }

} // namespace

// A tab's raw value must lead back to the same tab, and the match is exact: a capital letter, a
// trailing space or the title shown on screen gives nothing. "diagnostics" is refused although the
// tests tab is titled Diagnostics, because its raw value is "tests".
TEST(HealthDataTab, RawValuesAndTheirTexts)
{
    for (const Tab tab : allHealthDataTabs) EXPECT_EQ(healthDataTabFromRawValue(rawValue(tab)), tab);
    EXPECT_EQ(rawValue(Tab::tests), "tests");
    for (const char* other : {"", "Summary", "diagnostics", "log ", "SUMMARY"}) {
        EXPECT_EQ(healthDataTabFromRawValue(other), std::nullopt) << other;
    }
}

// The summary is there in every case. Indicators and log join when the drive has at least one of
// them, and tests joins when a USB drive is read live or can be scanned. The comparison covers the
// order too: summary, indicators, log, tests.
TEST(HealthDataTab, AvailableTabsFollowWhatTheDriveReports)
{
    struct Case {
        const char* what;
        Kind kind;
        bool indicators;
        bool log;
        bool liveUSB;
        bool raidMember;
        bool usbAvailable;
        std::vector<Tab> tabs;
    };
    // The last two flags before the tabs matter to scanning, not to live reading. A USB drive that
    // is not read live loses the tests tab when usbAvailable is false or when it is a RAID member;
    // with liveUSB set, both the second USB case and the last RAID case keep it.
    const Case cases[] = {
        {"nothing but the summary", Kind::other, false, false, false, false, true, {Tab::summary}},
        {"an NVMe drive", Kind::thunderbolt, true, true, false, false, true, {Tab::summary, Tab::indicators, Tab::log}},
        {"a USB drive read live", Kind::usb, true, true, true, false, false,
         {Tab::summary, Tab::indicators, Tab::log, Tab::tests}},
        {"a USB drive that can be scanned", Kind::usb, false, true, false, false, true, {Tab::summary, Tab::log, Tab::tests}},
        {"a USB drive without the hand-over", Kind::usb, false, true, false, false, false, {Tab::summary, Tab::log}},
        {"a RAID member not read live", Kind::usb, true, false, false, true, true, {Tab::summary, Tab::indicators}},
        {"a RAID member read live", Kind::usb, true, false, true, true, true, {Tab::summary, Tab::indicators, Tab::tests}},
        {"scans are for USB drives", Kind::thunderbolt, false, false, false, false, true, {Tab::summary}},
    };
    for (const auto& c : cases) {
        // Built anew for every case, so an indicator or log row from one case can't add a tab to
        // the next.
        auto shown = drive(c.kind);
        if (c.indicators) shown.insight.indicators = {indicator(IndicatorStatus::ok)};
        if (c.log) shown.healthLog = {field("Read errors")};
        shown.liveUSBHealth = c.liveUSB;
        shown.isRAIDMember = c.raidMember;
        EXPECT_EQ(HealthDataTabs::available(shown, c.usbAvailable), c.tabs) << c.what;
    }
    // The table sets isRAIDMember; here that flag is left alone and an empty RAIDInfo is stored
    // instead. Its presence is what counts, not its contents, so clearing it with reset() makes
    // the drive scannable again.
    auto member = drive(Kind::usb);
    member.raid = DriveKit::RAIDInfo{};
    EXPECT_FALSE(HealthDataTabs::canScanOverUSB(member, true)) << "RAID facts alone keep the scan away";
    member.raid.reset();
    member.usbNVMeBridge = true;
    EXPECT_TRUE(HealthDataTabs::canScanOverUSB(member, true)) << "an NVMe bridge plays no part";
}

// A wanted tab is kept when it is on offer. Otherwise the summary opens, or the first tab of a
// list without one: tests asked of {log, indicators} gives log. An empty list still yields the
// summary, so the caller has a tab to show.
TEST(HealthDataTab, PickFallsBackToSummary)
{
    const std::vector<Tab> all{Tab::summary, Tab::indicators, Tab::log, Tab::tests};
    const std::vector<Tab> plain{Tab::summary};
    EXPECT_EQ(HealthDataTabs::pick(Tab::log, all), Tab::log);
    EXPECT_EQ(HealthDataTabs::pick(Tab::log, plain), Tab::summary);
    EXPECT_EQ(HealthDataTabs::pick(std::nullopt, all), Tab::summary);
    EXPECT_EQ(HealthDataTabs::pick(Tab::tests, {Tab::log, Tab::indicators}), Tab::log) << "the first, without a summary";
    EXPECT_EQ(HealthDataTabs::pick(Tab::tests, {}), Tab::summary);
}

// The log's title depends on the drive: a limited USB drive has counters, a USB drive with more to
// tell has SMART attributes, and the NVMe examples have a health log whether they are internal or
// on Thunderbolt. The subtitle promises "everything" only when the tier is not limited.
TEST(HealthDataTab, TitlesAndSubtitle)
{
    auto limited = drive(Kind::usb, Tier::limited);
    EXPECT_EQ(HealthDataTabs::logTitle(limited), "Counters");
    EXPECT_EQ(HealthDataTabs::subtitle(limited), "What Pelloran can see for Backup.");
    auto usb = drive(Kind::usb, Tier::watch);
    EXPECT_EQ(HealthDataTabs::logTitle(usb), "SMART attributes");
    EXPECT_EQ(HealthDataTabs::subtitle(usb), "Everything Backup reports about itself.");
    auto nvme = drive(Kind::thunderbolt);
    nvme.healthLog = {DriveSummary::Field{"Critical warning", "0x00", "", "Critical warning"}};
    EXPECT_EQ(HealthDataTabs::logTitle(nvme), "NVMe health log");
    nvme.kind = Kind::internalSSD;
    EXPECT_EQ(HealthDataTabs::logTitle(nvme), "NVMe health log");
    // A SATA disk read in place on Linux logs ATA attributes, not an NVMe log.
    auto sata = drive(Kind::other, Tier::warning);
    sata.healthLog = {DriveSummary::Field{"Reallocated sectors", "12", "", "Reallocated Sector Count"}};
    EXPECT_EQ(HealthDataTabs::logTitle(sata), "SMART attributes");
    EXPECT_EQ(HealthDataTabs::title(Tab::tests, sata), "Diagnostics");
    EXPECT_EQ(HealthDataTabs::title(Tab::indicators, sata), "Indicators");
}

// The left column takes the extra row of an odd count, and rows keep their order across the break.
// Five rows split into 3 and 2, so the right column starts at "row 3"; a single row leaves the
// right column empty.
TEST(HealthPanels, InformationColumns)
{
    for (const std::size_t n : {0u, 1u, 2u, 5u, 7u}) {
        std::vector<DriveSummary::Field> rows;
        for (std::size_t i = 0; i < n; ++i) rows.push_back(field("row " + std::to_string(i)));
        const auto [left, right] = HealthDataModel::informationColumns(rows);
        EXPECT_EQ(left.size(), (n + 1) / 2) << n;
        EXPECT_EQ(right.size(), n - (n + 1) / 2) << n;
        // Calling front() on an empty vector is undefined, and no rows leave both columns empty
        // while one row leaves the right one empty.
        if (!left.empty()) {
            EXPECT_EQ(left.front().label, "row 0");
        }
        if (!right.empty()) {
            EXPECT_EQ(right.front().label, "row " + std::to_string((n + 1) / 2));
        }
    }
}

// Four cells come back in a fixed order, even when all are zero, so a page can rely on their
// positions. A cell is signalled once its count is above 0, except OK. The temperature text is
// separate and depends on the warning minutes being known.
TEST(HealthPanels, ProblemCountsAndMinutes)
{
    DriveInsight insight;
    // Indicators with the info status belong to no cell: two of them leave every count at 0.
    insight.indicators = {indicator(IndicatorStatus::info), indicator(IndicatorStatus::info)};
    auto shown = HealthDataModel::problems(insight);
    // Stops the test here if a cell is missing, as the lines below index the vector.
    ASSERT_EQ(shown.cells.size(), 4u);
    for (const auto& cell : shown.cells) {
        EXPECT_EQ(cell.count, 0) << cell.label;
        EXPECT_FALSE(cell.signalled) << cell.label;
    }
    EXPECT_EQ(shown.cells[0].label, "Failing");
    EXPECT_EQ(shown.cells[1].label, "Warnings");
    EXPECT_EQ(shown.cells[2].label, "Watch");
    EXPECT_EQ(shown.cells[3].label, "OK");
    EXPECT_FALSE(shown.minutes.has_value()) << "no temperature block without warning minutes";

    // Two failing, three OK and one watch give counts of 2, 0, 1 and 3 in cell order, so the
    // warnings cell stays unsignalled between two that are.
    insight.indicators = {indicator(IndicatorStatus::failing), indicator(IndicatorStatus::failing), indicator(IndicatorStatus::ok),
                          indicator(IndicatorStatus::ok), indicator(IndicatorStatus::ok), indicator(IndicatorStatus::watch)};
    insight.criticalTempMinutes = 5;
    shown = HealthDataModel::problems(insight);
    EXPECT_EQ(shown.cells[0].count, 2);
    EXPECT_TRUE(shown.cells[0].signalled);
    EXPECT_EQ(shown.cells[0].tier, Tier::failing);
    EXPECT_FALSE(shown.cells[1].signalled);
    EXPECT_TRUE(shown.cells[2].signalled);
    EXPECT_EQ(shown.cells[3].count, 3);
    EXPECT_FALSE(shown.cells[3].signalled) << "OK is always drawn in ink";
    EXPECT_FALSE(shown.minutes.has_value()) << "critical minutes alone give no block";

    struct Case {
        std::int64_t warning;
        std::optional<std::int64_t> critical;
        const char* text;
        bool warns;
    };
    // The critical part is added only for a value above 0, so 0 and -1 read like an absent one.
    // The warning colour follows the warning minutes alone: 0 with 5 critical minutes names both
    // figures but does not warn.
    const Case cases[] = {
        {0, std::nullopt, "0 min", false}, {0, 0, "0 min", false},
        {12, 3, "12 min \u00B7 critical 3 min", true}, {0, 5, "0 min \u00B7 critical 5 min", false},
        {1234, -1, "1,234 min", true},
    };
    for (const auto& c : cases) {
        insight.warningTempMinutes = c.warning;
        insight.criticalTempMinutes = c.critical;
        shown = HealthDataModel::problems(insight);
        EXPECT_EQ(shown.minutes, c.text);
        EXPECT_EQ(shown.minutesWarn, c.warns) << c.text;
    }
}

// The argument is an index from 0 and the text counts from 1, padded to two digits: 8 gives "09"
// and 9 gives "10". The padding is a minimum, so 99 gives "100" uncut.
TEST(HealthPanels, LogRowNumbers)
{
    EXPECT_EQ(HealthDataModel::logRowNumber(0), "01");
    EXPECT_EQ(HealthDataModel::logRowNumber(8), "09");
    EXPECT_EQ(HealthDataModel::logRowNumber(9), "10");
    EXPECT_EQ(HealthDataModel::logRowNumber(99), "100");
    // In the locale's own digits, as every other number of the page.
    TestSupport::ScopedLocale arabic("ar_EG");
    EXPECT_EQ(HealthDataModel::logRowNumber(0), "\u0660\u0661");
    EXPECT_EQ(HealthDataModel::logRowNumber(11), "\u0661\u0662");
    EXPECT_EQ(HealthDataModel::logRowNumber(1233), "\u0661\u0662\u0663\u0664") << "never grouped";
}

// The fraction is the used share, and a volume is low when its free share is under the threshold
// in percent. With 90 GB free of 1 TB the fraction is 1 - 0.09 = 0.91, and 9 is under 10, so it is
// low; at exactly 10 % it is not.
TEST(VolumesCard, RowsOfTheVolumes)
{
    const auto volume = [](std::optional<FreeSpace> space, bool timeMachine = false, std::optional<std::string> fs = "apfs") {
        DriveSummary::VolumeInfo info;
        info.name = "Work";
        info.mountPoint = "/Volumes/Work";
        info.fileSystem = std::move(fs);
        info.isTimeMachine = timeMachine;
        info.space = space;
        return info;
    };
    struct Case {
        const char* what;
        DriveSummary::VolumeInfo volume;
        std::int64_t threshold;
        std::optional<double> fraction;
        std::optional<std::string> text;
        bool low;
    };
    // FreeSpace takes the free bytes first and the total second. The fraction is not clamped: 500
    // free of a total of 0 gives 1 - 500 / 1 = -499.
    const Case cases[] = {
        {"9 % free is low", volume(FreeSpace{90'000'000'000, 1'000'000'000'000}), 10, 0.91, "90\u00A0GB free of 1\u00A0TB", true},
        {"exactly at the threshold is not", volume(FreeSpace{100'000'000'000, 1'000'000'000'000}), 10, 0.9,
         "100\u00A0GB free of 1\u00A0TB", false},
        {"a lower threshold", volume(FreeSpace{80'000'000'000, 1'000'000'000'000}), 5, 0.92, "80\u00A0GB free of 1\u00A0TB", false},
        {"a full backup volume is never low", volume(FreeSpace{1'000'000'000, 1'000'000'000'000}, true), 10, 0.999,
         "1\u00A0GB free of 1\u00A0TB", false},
        {"a total of 0 divides by 1", volume(FreeSpace{500, 0}), 10, -499.0, "500\u00A0bytes free of 0\u00A0bytes", false},
        {"no figures: name and kind only", volume(std::nullopt), 10, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto row = HealthDataModel::volumeRow(c.volume, c.threshold);
        EXPECT_EQ(row.name, "Work") << c.what;
        EXPECT_EQ(row.fraction.has_value(), c.fraction.has_value()) << c.what;
        // Whether both have a value was compared above; this keeps a failed case from reading an
        // empty optional. The fraction comes from a division, so it is compared within a
        // tolerance.
        if (row.fraction && c.fraction) {
            EXPECT_NEAR(*row.fraction, *c.fraction, 1e-9) << c.what;
        }
        EXPECT_EQ(row.spaceText, c.text) << c.what;
        EXPECT_EQ(row.low, c.low) << c.what;
    }
    // Being a Time Machine volume outranks the file system: this one is still "apfs". Without a
    // file system the kind falls back to "Volume".
    EXPECT_EQ(HealthDataModel::volumeRow(volume(std::nullopt, true), 10).kind, "Time Machine backup");
    EXPECT_EQ(HealthDataModel::volumeRow(volume(std::nullopt, false, std::nullopt), 10).kind, "Volume");
    EXPECT_EQ(HealthDataModel::volumeCountText(0), "0 on this drive");
    EXPECT_EQ(HealthDataModel::volumeCountText(3), "3 on this drive");
    // One backup volume anywhere in the list is enough for the note.
    EXPECT_FALSE(HealthDataModel::showsTimeMachineNote({volume(std::nullopt)}));
    EXPECT_TRUE(HealthDataModel::showsTimeMachineNote({volume(std::nullopt), volume(std::nullopt, true)}));
}
