/*
 * Checks how a drive's facts become the figures a widget draws large: a number, a unit, a note and
 * sometimes a whole phrase. reading() picks the fact for a stat and gives nothing when the drive
 * lacks it. Number and unit are kept apart so that they can be drawn in different sizes, and the
 * whole phrase keeps the locale's own wording for text(). The last tests cover which volume the
 * volumes stat reads and when a WidgetChoice shows volumes.
 */
#include "Pelloran/state/widgetmodel/WidgetChoice.h"
#include "Pelloran/state/widgetmodel/WidgetStat.h"

#include "TestSupport/TestSupport.h"
#include "WidgetDrives.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using namespace WidgetDrives;

namespace {

// The space is set from the two figures each time; a test that needs a volume without figures
// resets it afterwards.
DriveSummary::VolumeInfo volume(const std::string& name, std::int64_t free, std::int64_t total, bool timeMachine = false)
{
    DriveSummary::VolumeInfo info;
    info.name = name;
    info.mountPoint = "/Volumes/" + name;
    info.isTimeMachine = timeMachine;
    info.space = FreeSpace{free, total};
    return info;
}

StatReading figure(std::string number, std::string unit, std::optional<std::string> note,
                   std::optional<std::string> whole)
{
    return StatReading{std::move(number), std::move(unit), std::move(note), std::move(whole)};
}

} // namespace

TEST(WidgetStat, ReadsEachFigureOfADriveAsNumberUnitNoteAndPhrase)
{
    // The values give easily checked results: 29,616 hours / 24 = 1,234 days, and 410 GB free of
    // 1,000 GB is 41 %.
    DriveSummary full = drive("Full");
    full.score = 87;
    full.tier = Tier::watch;
    full.lifeLeft = 91;
    full.temperatureC = 45;
    full.space = FreeSpace{410'000'000'000, 1'000'000'000'000};
    full.dataWrittenBytes = 206'600'000'000'000;
    full.powerOnHours = 29'616;
    full.ceilingMBps = 6'700;
    full.smartStatus = DriveKit::SMARTStatus::verified;
    full.forecast = DriveKit::LifeForecast{5, 5, DriveKit::LifeForecast::Confidence::medium, false};
    full.volumes = {volume("Data", 100'000'000'000, 1'000'000'000'000)};

    struct Case {
        WidgetStat stat;
        StatReading reading;
    };
    // The last part is empty where text() can build the phrase from number and unit. It is filled
    // where the wording has its own form, such as "91%" without a space.
    const std::vector<Case> cases{
        {WidgetStat::healthScore, figure("87", "", "Watch", std::nullopt)},
        {WidgetStat::lifeLeft, figure("91", "%", "of rated life", "91%")},
        {WidgetStat::temperature, figure("45", "\u00B0C", std::nullopt, std::nullopt)},
        {WidgetStat::freeSpace, figure("410", "GB", "41% free", "410\u00A0GB")},
        {WidgetStat::dataWritten, figure("206.6", "TB", "lifetime", "206.6\u00A0TB")},
        {WidgetStat::powerOnHours, figure("1,234", "days", "29,616\u00A0h", "1,234 days")},
        {WidgetStat::speedCeiling, figure("6,700", "MB/s", "for this link", std::nullopt)},
        {WidgetStat::smartStatus, figure("Verified", "", "macOS's verdict", std::nullopt)},
        {WidgetStat::forecast, figure("~5", "years", "left at this rate", "~5 years")},
        {WidgetStat::volumes, figure("100", "GB", "10% free", "100\u00A0GB")},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(rawValue(each.stat)));
        EXPECT_EQ(reading(each.stat, full), each.reading);
        // The raw value must lead back to the same stat, since a value that did not would lose the
        // choice it stands for.
        EXPECT_EQ(widgetStatFromRawValue(rawValue(each.stat)), each.stat);
    }

    // A drive that reports none of them gives no reading, but a S.M.A.R.T.
    // status is missing only when it is not supported.
    DriveSummary bare = drive("Bare", Kind::usb, Tier::limited);
    // Failing is a verdict and so gives a reading. The limited drive has no score either, which
    // leaves this as the only stat with something to show.
    bare.smartStatus = DriveKit::SMARTStatus::failing;
    for (const auto stat : allWidgetStats) {
        SCOPED_TRACE(std::string(rawValue(stat)));
        EXPECT_EQ(reading(stat, bare).has_value(), stat == WidgetStat::smartStatus);
    }
    bare.smartStatus = DriveKit::SMARTStatus::notSupported;
    EXPECT_FALSE(reading(WidgetStat::smartStatus, bare));
    EXPECT_FALSE(widgetStatFromRawValue("HealthScore"));
}

TEST(WidgetStat, UnitsAreFoundWhateverTheLocaleWrapsAroundTheNumber)
{
    // In this locale the thousands separator is a dot, so 29,616 / 24 = 1,234 days reads "1.234"
    // below.
    TestSupport::ScopedLocale german("de_DE");
    DriveSummary worn = drive("Worn");
    worn.lifeLeft = 91;
    worn.powerOnHours = 29'616;
    const auto life = reading(WidgetStat::lifeLeft, worn);
    ASSERT_TRUE(life);
    EXPECT_EQ(life->number, "91");
    EXPECT_EQ(life->unit, "%") << "the space the locale puts before the sign is trimmed";
    const auto hours = reading(WidgetStat::powerOnHours, worn);
    ASSERT_TRUE(hours);
    EXPECT_EQ(hours->number, "1.234");
}

TEST(WidgetStat, ShareAndSplitRules)
{
    // A total of 0 gives 0 % and must not lead to a division by zero.
    EXPECT_EQ(StatReading::freePercent(FreeSpace{0, 0}), 0);
    EXPECT_EQ(StatReading::freePercent(FreeSpace{5, 1000}), 1) << "0.5 % rounds away from zero";
    EXPECT_EQ(StatReading::freePercent(FreeSpace{0, 1'000'000}), 0);
    EXPECT_EQ(StatReading::freeSpace(FreeSpace{0, 0}).note, "0% free");

    struct Split {
        std::string phrase;
        std::string number;
        std::string unit;
    };
    // In these phrases the cut falls at the last space, so "about a month" gives "about a" and
    // "month". Without a space it falls where the digits end, as in "1.2TB", and a phrase with
    // neither, such as "soon", is all number.
    for (const auto& each : std::vector<Split>{{"~5 years", "~5", "years"},
                                               {"5\u201320+ years", "5\u201320+", "years"},
                                               {"<1 month", "<1", "month"},
                                               {"7\u201324 months", "7\u201324", "months"},
                                               {"about a month", "about a", "month"},
                                               {"soon", "soon", ""},
                                               {"1.2TB", "1.2", "TB"},
                                               {"512\uBC14\uC774\uD2B8", "512", "\uBC14\uC774\uD2B8"}}) {
        const auto split = StatReading::split(each.phrase);
        EXPECT_EQ(split.number, each.number) << each.phrase;
        EXPECT_EQ(split.unit, each.unit) << each.phrase;
    }
    DriveSummary brief = drive("Brief");
    // The upper end, 0.05 years, is 0.05 x 12 = 0.6 months, so even the longest estimate is under
    // one month.
    brief.forecast = DriveKit::LifeForecast{0.01, 0.05, DriveKit::LifeForecast::Confidence::low, false};
    EXPECT_EQ(reading(WidgetStat::forecast, brief), figure("<1", "month", "left at this rate", "<1 month"));

    // A byte count cut at a no-break space keeps its unit apart too.
    EXPECT_EQ(StatReading::trimmed("\u200F\u00A0TB\u200E "), "TB");
    EXPECT_EQ(StatReading::fromWhole("91%", "92").number, "91%") << "a whole text without the number is all number";
    EXPECT_EQ(StatReading::bytes(0, std::nullopt).text(), "0\u00A0bytes");
    // A language that writes the figure and its unit together still has its unit drawn apart.
    const TestSupport::ScopedLocale korean("ko_KR");
    const auto written = StatReading::bytes(1'200'000'000'000, std::nullopt);
    EXPECT_EQ(written.number, "1.2");
    EXPECT_EQ(written.unit, "TB");
    // Splitting is for drawing only: text() still gives the phrase as the locale writes it, with
    // no space added.
    EXPECT_EQ(written.text(), "1.2TB");
}

TEST(WidgetStat, TheVolumesStatReadsTheFullestVolumeThatIsNoBackup)
{
    // NinetyFive has 50 of 1,000 GB free and is 95 % full, against 90 % for the first volume.
    // Backup is 99 % full but is passed over while another volume can be read. With several
    // volumes the note names the one that was read.
    DriveSummary disk = drive("Disk");
    disk.volumes = {volume("Ninety", 100'000'000'000, 1'000'000'000'000),
                    volume("NinetyFive", 50'000'000'000, 1'000'000'000'000),
                    volume("Backup", 10'000'000'000, 1'000'000'000'000, true)};
    EXPECT_EQ(reading(WidgetStat::volumes, disk), figure("50", "GB", "free on NinetyFive", "50\u00A0GB"));

    disk.volumes = {volume("Backup", 10'000'000'000, 1'000'000'000'000, true), volume("Empty", 0, 0)};
    // Without figures this volume cannot be read, which leaves the backup as the only candidate.
    // With just one to read, the note gives its share: 10 of 1,000 GB is 1 %.
    disk.volumes[1].space.reset();
    EXPECT_EQ(reading(WidgetStat::volumes, disk), figure("10", "GB", "1% free", "10\u00A0GB"))
        << "a backup alone still gives a reading";

    // Fullness is compared by share and not by bytes: 500 of 1,000 and 250 of 500 are both 50 %,
    // so this is a tie.
    disk.volumes = {volume("First", 500'000'000'000, 1'000'000'000'000), volume("Second", 250'000'000'000, 500'000'000'000)};
    EXPECT_EQ(reading(WidgetStat::volumes, disk)->note, "free on First") << "of equally full volumes the first";

    // With neither volumes nor space of its own the drive gives no reading; the space set next is
    // enough for one.
    disk.volumes.clear();
    EXPECT_FALSE(reading(WidgetStat::volumes, disk));
    disk.space = FreeSpace{1'000'000'000, 2'000'000'000};
    EXPECT_EQ(reading(WidgetStat::volumes, disk)->note, "50% free") << "the drive's own space stands in for its volumes";
}

TEST(WidgetStat, TheVolumesStatTakesThePlaceOfTheStatsOnlyAmongTheFirstThree)
{
    // A new choice has three stats and none of them is volumes.
    WidgetChoice choice;
    EXPECT_FALSE(choice.showsVolumes());
    EXPECT_EQ(choice.stats, (std::vector<WidgetStat>{WidgetStat::temperature, WidgetStat::dataWritten,
                                                     WidgetStat::powerOnHours}));
    EXPECT_TRUE(choice.fullColor);
    choice.stats = {WidgetStat::lifeLeft, WidgetStat::temperature, WidgetStat::volumes};
    EXPECT_TRUE(choice.showsVolumes());
    // Volumes is now fourth, outside the places that count, so the ordinary stats are kept.
    choice.stats = {WidgetStat::lifeLeft, WidgetStat::temperature, WidgetStat::freeSpace, WidgetStat::volumes};
    EXPECT_FALSE(choice.showsVolumes());
    // Without a whole phrase text() joins number and unit with a no-break space; with one it
    // returns the phrase as it stands, and without a unit the number alone, with no space left
    // hanging.
    EXPECT_EQ(figure("45", "\u00B0C", std::nullopt, std::nullopt).text(), "45\u00A0\u00B0C");
    EXPECT_EQ(figure("91", "%", std::nullopt, "91%").text(), "91%");
    EXPECT_EQ(figure("87", "", std::nullopt, std::nullopt).text(), "87");
    EXPECT_EQ(caption(WidgetStat::smartStatus), "S.M.A.R.T.");
    EXPECT_EQ(caption(WidgetStat::temperature), "Temp");
}
