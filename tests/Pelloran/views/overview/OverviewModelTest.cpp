/*
 * Checks the functions that turn a drive summary, system figures and readings into the text,
 * numbers and chart points of the overview page, with no widget built. Small builders make a plain
 * healthy drive, a volume or a run of equal speeds, and a test then changes the fields its case is
 * about. Most tests walk a table of inputs and expected results, naming the case in the failure
 * message. Clock times are passed in as fixed values, so results don't depend on when the tests
 * run. Expected strings are English unless a test sets a locale, and they include the no-break
 * spaces between figure and unit.
 */
#include "Pelloran/views/overview/OverviewModel.h"

#include "Pelloran/views/overview/DateText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/model/DriveLine.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

using namespace Pelloran;
using Kind = DriveSummary::Kind;

namespace {

// NaN fails every comparison, so a clamp written with < and > alone can let it through; the speed
// tests feed it in to prove it ends as 0.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The starting point of nearly all cases: external or internal by kind, healthy unless told
// otherwise, with no link, volumes, free space or forecast set. Tests lean on these values: the
// name "Backup" is compared with the model, "disk4" becomes "/dev/disk4", and the capacity reads
// as "1 TB". Changing one here changes expected strings further down.
DriveSummary drive(Kind kind, Tier tier = Tier::healthy)
{
    DriveSummary summary;
    summary.id = "S1";
    summary.bsdName = "disk4";
    summary.name = "Backup";
    summary.model = "Samsung SSD 870";
    summary.kind = kind;
    summary.tier = tier;
    summary.capacityBytes = 1'000'000'000'000;
    return summary;
}

// A single Time Machine volume is enough to bring up the volumes block and adds "Time Machine" to
// the volume count, so the flag matters even where the name doesn't.
DriveSummary::VolumeInfo volume(const std::string& name, bool timeMachine = false)
{
    DriveSummary::VolumeInfo info;
    info.name = name;
    info.mountPoint = "/media/" + name;
    info.isTimeMachine = timeMachine;
    return info;
}

// Speeds are in bytes per second, read first. Tests take a flat run and overwrite one sample, so a
// changed point can be told from its unchanged neighbours.
std::vector<LiveSpeed> flat(std::size_t count, double read, double write)
{
    return std::vector<LiveSpeed>(count, LiveSpeed{read, write});
}

} // namespace

// The order of the blocks is checked as well as their presence, since whole lists are compared. An
// internal drive ends with writesAndTip and an external one with checksAndHow.
TEST(OverviewBlocks, DependOnKindVolumesAndHeroOnly)
{
    using B = OverviewBlock;
    struct Case {
        const char* what;
        Kind kind;
        std::vector<DriveSummary::VolumeInfo> volumes;
        bool heroOnly;
        std::vector<OverviewBlock> blocks;
    };
    // The volumes block needs an external drive with either two volumes or one Time Machine
    // volume; a single plain volume adds nothing. An internal drive ignores even two volumes, and
    // heroOnly overrides all of it, leaving just the hero.
    const Case cases[] = {
        {"internal, volumes ignored", Kind::internalSSD, {volume("a"), volume("b")}, false,
         {B::hero, B::activity, B::writesAndTip}},
        {"external without volumes", Kind::usb, {}, false, {B::hero, B::activity, B::checksAndHow}},
        {"one plain volume", Kind::thunderbolt, {volume("a")}, false, {B::hero, B::activity, B::checksAndHow}},
        {"one Time Machine volume", Kind::usb, {volume("tm", true)}, false,
         {B::hero, B::volumes, B::activity, B::checksAndHow}},
        {"two volumes", Kind::other, {volume("a"), volume("b")}, false,
         {B::hero, B::volumes, B::activity, B::checksAndHow}},
        {"hero only, internal", Kind::internalSSD, {}, true, {B::hero}},
        {"hero only, external", Kind::sdCard, {volume("a"), volume("b")}, true, {B::hero}},
    };
    for (const auto& c : cases) {
        auto summary = drive(c.kind);
        summary.volumes = c.volumes;
        EXPECT_EQ(overviewBlocks(summary, c.heroOnly), c.blocks) << c.what;
    }
    // The dial's size follows the kind alone: larger on an internal drive than on a USB one.
    EXPECT_EQ(dialSize(Kind::internalSSD), 236);
    EXPECT_EQ(dialSize(Kind::usb), 208);
}

TEST(OverviewHero, ModelBackupButtonAndDevicePath)
{
    // One row covers three linked results: the model line, the backup button and, through the
    // button, the advice row.
    struct Case {
        const char* what;
        Kind kind;
        Tier tier;
        std::string model;
        bool modelHidden;
        std::optional<std::string> shownModel;
        BackupButton backup; // also says whether the advice row shows
    };
    // The model is left out when the drive is internal, when it is empty, and when it repeats the
    // drive's name. The modelHidden flag takes effect just together with the limited tier: the
    // same "JMicron" still shows at warning. The button follows the tier: none up to watch and for
    // limited, checkBackups at warning, backUpNow at failing and failed.
    const Case cases[] = {
        {"external healthy", Kind::usb, Tier::healthy, "WD Blue", false, "WD Blue", BackupButton::none},
        {"internal never", Kind::internalSSD, Tier::healthy, "APPLE SSD", false, std::nullopt, BackupButton::none},
        {"model equals name", Kind::usb, Tier::watch, "Backup", false, std::nullopt, BackupButton::none},
        {"empty model", Kind::usb, Tier::healthy, "", false, std::nullopt, BackupButton::none},
        {"hidden, not limited", Kind::usb, Tier::warning, "JMicron", true, "JMicron", BackupButton::checkBackups},
        {"hidden and limited", Kind::usb, Tier::limited, "JMicron", true, std::nullopt, BackupButton::none},
        {"failing", Kind::thunderbolt, Tier::failing, "X", false, "X", BackupButton::backUpNow},
        {"failed", Kind::other, Tier::failed, "X", false, "X", BackupButton::backUpNow},
    };
    for (const auto& c : cases) {
        auto summary = drive(c.kind, c.tier);
        summary.model = c.model;
        summary.modelHidden = c.modelHidden;
        const auto hero = heroContent(summary);
        EXPECT_EQ(hero.model, c.shownModel) << c.what;
        EXPECT_EQ(hero.backup, c.backup) << c.what;
        // In this first call the advice and the button go together. The second call below
        // separates them, which is why hero.advice is compared again there rather than worked out
        // from the button.
        EXPECT_EQ(hero.advice, c.backup != BackupButton::none) << c.what;
        EXPECT_EQ(hero.devicePath, "/dev/disk4") << c.what;
        // With no backup setting to open, the advice stays and the button goes.
        const auto unreachable = heroContent(summary, false);
        EXPECT_EQ(unreachable.backup, BackupButton::none) << c.what;
        EXPECT_EQ(unreachable.advice, hero.advice) << c.what;
    }
}

// The hero's line never breaks inside the forecast's span: "14–20+ años"
// stays one value, its range dash and the space before its unit held.
TEST(OverviewHero, TheLineHoldsTheForecastsSpanTogether)
{
    for (const char* locale : {"es_ES", "en_US"}) {
        // The locale has to be in place before the forecast's text and sentence are made, so that
        // the span searched for is in the same language as the line.
        const TestSupport::ScopedLocale language(locale);
        auto summary = drive(Kind::internalSSD);
        summary.forecast = DriveKit::LifeForecast{14, 31, DriveKit::LifeForecast::Confidence::medium, false};
        const std::string span = summary.forecast->text();
        // The line is put together with the plain, breakable span inside its sentence. heroContent
        // then has to find that span and swap in its unbroken form, which is what the two searches
        // below tell apart: the plain form must be gone and the unbroken one present.
        summary.line = "It has 97% of its rated life left. " + forecastSentence(*summary.forecast) + " Nothing to do.";
        const auto hero = heroContent(summary);
        EXPECT_EQ(hero.line.find(span), std::string::npos) << locale << ": " << hero.line;
        EXPECT_NE(hero.line.find(DriveKit::LocalFormat::unbrokenValue(span)), std::string::npos) << locale << ": " << hero.line;
        // Only the span: the rest of the line breaks as before.
        EXPECT_NE(hero.line.find("Nothing to do."), std::string::npos) << locale;
    }
}

// The mark comes in three pieces so the status word can be styled apart from the text around it.
// Joined in order they must give the full phrase, spaces included, as the piece before the word
// ends in its own space.
TEST(OverviewHero, SmartMarkSplitsAroundTheStatusWord)
{
    const auto failing = smartMarkText(DriveKit::SMARTStatus::failing);
    EXPECT_EQ(failing.before + failing.status + failing.after, "S.M.A.R.T. Failing");
    EXPECT_TRUE(failing.warns);
    // A status that isn't supported is missing information, not bad news, so it doesn't warn, and
    // its tooltip says why there is no verdict.
    const auto none = smartMarkText(DriveKit::SMARTStatus::notSupported);
    EXPECT_EQ(none.before, "S.M.A.R.T. ");
    EXPECT_FALSE(none.warns);
    EXPECT_EQ(none.tooltip, "macOS doesn\u2019t report a S.M.A.R.T. status for this drive.");
    EXPECT_EQ(smartMarkText(DriveKit::SMARTStatus::verified).tooltip,
              "The drive\u2019s own S.M.A.R.T. verdict, as macOS reads it.");
}

TEST(HeroFacts, RowByDrive)
{
    // A fixed clock. Ages are counted back from it, so the cases at 89 and 90 seconds stay exactly
    // on their side of the limit.
    const Support::Date now = Support::Date{} + std::chrono::hours(24 * 365 * 50);
    // Flattens a fact to "label=value", with "!" added when it warns, so one comparison covers
    // order, text and warning. Notes are left out here and checked separately below.
    const auto values = [](const std::vector<HeroFactValue>& facts) {
        std::vector<std::string> out;
        for (const auto& fact : facts) out.push_back(fact.label + "=" + fact.value + (fact.warn ? "!" : ""));
        return out;
    };
    struct Case {
        const char* what;
        std::function<void(DriveSummary&)> change;
        std::optional<Support::Date> lastRefresh;
        std::vector<std::string> facts;
    };
    // The row starts with the forecast, the last check and either the link or the drive. A fourth
    // fact appears for several volumes or for known free space, and volumes win when both are
    // there. "Just now" holds at 89 seconds and turns to "1 minute ago" at 90. The low-space
    // warning uses the unrounded share: 996 of 10,000 is 9.96 %, shown as 10% but still warning,
    // while 1,000 of 10,000 is not below 10 and doesn't. A total of zero gives 0% with no division
    // and no warning.
    const Case cases[] = {
        {"internal with a link shows the drive", [](DriveSummary& d) { d.kind = Kind::internalSSD; d.link = "PCIe"; },
         std::nullopt,
         {"Forecast=Not enough data yet", "Last check=—", "Drive=1\u00A0TB · Apple SSD"}},
        {"usb with link", [](DriveSummary& d) { d.link = "USB 10 Gb/s"; }, now - std::chrono::seconds(89),
         {"Forecast=Not enough data yet", "Last check=Just now", "Link=USB 10 Gb/s"}},
        {"usb without link", [](DriveSummary&) {}, now - std::chrono::seconds(90),
         {"Forecast=Not enough data yet", "Last check=1 minute ago", "Drive=1\u00A0TB · USB"}},
        {"limited without wear", [](DriveSummary& d) { d.tier = Tier::limited; }, std::nullopt,
         {"Forecast=Not available", "Last check=—", "Drive=1\u00A0TB · USB"}},
        {"past endurance", [](DriveSummary& d) { d.lifeUsed = 104; }, std::nullopt,
         {"Forecast=Past its rated endurance", "Last check=—", "Drive=1\u00A0TB · USB"}},
        {"three volumes, one Time Machine",
         [](DriveSummary& d) { d.volumes = {volume("a"), volume("b", true), volume("c")}; d.space = FreeSpace{1, 100}; },
         std::nullopt, {"Forecast=Not enough data yet", "Last check=—", "Drive=1\u00A0TB · USB", "Volumes=3 · Time Machine"}},
        {"two volumes", [](DriveSummary& d) { d.volumes = {volume("a"), volume("b")}; }, std::nullopt,
         {"Forecast=Not enough data yet", "Last check=—", "Drive=1\u00A0TB · USB", "Volumes=2"}},
        {"low space warns", [](DriveSummary& d) { d.space = FreeSpace{12'000'000'000, 500'000'000'000}; }, std::nullopt,
         {"Forecast=Not enough data yet", "Last check=—", "Drive=1\u00A0TB · USB", "Free=12\u00A0GB · 2%!"}},
        {"9.96 % rounds to 10 % and warns", [](DriveSummary& d) { d.space = FreeSpace{996, 10'000}; }, std::nullopt,
         {"Forecast=Not enough data yet", "Last check=—", "Drive=1\u00A0TB · USB", "Free=996\u00A0bytes · 10%!"}},
        {"exactly 10 % does not warn", [](DriveSummary& d) { d.space = FreeSpace{1'000, 10'000}; }, std::nullopt,
         {"Forecast=Not enough data yet", "Last check=—", "Drive=1\u00A0TB · USB", "Free=1\u00A0KB · 10%"}},
        {"total below a byte", [](DriveSummary& d) { d.space = FreeSpace{0, 0}; }, std::nullopt,
         {"Forecast=Not enough data yet", "Last check=—", "Drive=1\u00A0TB · USB", "Free=0\u00A0bytes · 0%"}},
    };
    for (const auto& c : cases) {
        auto summary = drive(Kind::usb);
        c.change(summary);
        // The last argument is the low-space limit in percent, which the 9.96 % and 10 % cases sit
        // on either side of.
        EXPECT_EQ(values(heroFacts(summary, c.lastRefresh, now, 10)), c.facts) << c.what;
    }
    auto linked = drive(Kind::usb);
    linked.link = "USB 5 Gb/s";
    linked.linkNote = "Supports USB 10 Gb/s";
    // Index 2 is the third fact, the link here. The note travels beside the value instead of being
    // joined to it.
    EXPECT_EQ(heroFacts(linked, std::nullopt, now, 10)[2].note, linked.linkNote);


    // A disk of kind `other` inside the computer (a Linux computer's virtio
    // or SATA disk, a Mac's internal SSD whose read failed) is never called
    // external, on either machine.
    for (const auto wording : {Support::Wording::mac, Support::Wording::host}) {
        // Lives for one pass of the loop, so both checks below run under the same wording. The
        // expected text is the same for both wordings, since where the disk sits is read from
        // isInternal.
        const TestSupport::ScopedWording shown(wording);
        auto inside = drive(Kind::other);
        inside.isInternal = true;
        EXPECT_EQ(heroFacts(inside, std::nullopt, now, 10)[2].value, "1\u00A0TB \u00b7 Internal");
        inside.isInternal = false;
        EXPECT_EQ(heroFacts(inside, std::nullopt, now, 10)[2].value, "1\u00A0TB \u00b7 External") << "outside";
    }
}

TEST(ActivityCard, WholeMegabytesNeverConvertABadNumber)
{
    struct Case {
        double bytesPerSecond;
        std::int64_t megabytes;
    };
    // Fractions are cut off, not rounded: 999,999 bytes give 0 and 2,345.68 MB/s gives 2345.
    // Negative numbers and NaN become 0, and values too large for the integer stop at its maximum.
    // The limits have to be applied before the cast, because converting a double that is NaN or
    // out of range to an integer is undefined in C++.
    const Case cases[] = {
        {0, 0},
        {999'999, 0},
        {1'000'000, 1},
        {2'345'678'901, 2345},
        {-5'000'000, 0},
        {notANumber, 0},
        {-inf, 0},
        {inf, std::numeric_limits<std::int64_t>::max()},
        {1e300, std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(wholeMegabytesPerSecond(c.bytesPerSecond), c.megabytes) << c.bytesPerSecond;

    auto summary = drive(Kind::usb);
    summary.link = "USB 10 Gb/s";
    summary.ceilingMBps = 1000;
    // The first pair is the live speed, the second the peak. A NaN write speed must read "0", and
    // the 7.5 MB/s peak is cut to 7. Peaks and the ceiling are grouped as "3,000", while the live
    // figure is not.
    const auto figures = activityFigures(summary, {2'345'678'901, notANumber}, {3'000'000'000, 7'500'000});
    EXPECT_EQ(figures.read, "2345") << "no digit grouping in the live figure";
    EXPECT_EQ(figures.write, "0");
    EXPECT_EQ(figures.readPeak, "Peak 3,000 MB/s");
    EXPECT_EQ(figures.writePeak, "Peak 7 MB/s");
    EXPECT_EQ(figures.header, "USB 10 Gb/s · up to ~1,000 MB/s");
    // With neither a link nor a ceiling known, the header is absent, not an empty string.
    EXPECT_FALSE(activityFigures(drive(Kind::usb), {}, {}).header);

    // The live figures are in the locale's digits, as their peaks are.
    TestSupport::ScopedLocale arabic("ar_EG");
    const auto arabicFigures = activityFigures(summary, {129'000'000, 7'000'000}, {3'000'000'000, 7'500'000});
    EXPECT_EQ(arabicFigures.read, "\u0661\u0662\u0669");
    EXPECT_EQ(arabicFigures.write, "\u0667");
}

TEST(SpeedChart, GeometryBySamples)
{
    // With a height of 84, zero lies at h - 2 = 82 and the scale's top at 4, leaving h - 6 = 78
    // for the plot. A speed v lands at 82 - 78 * v / top, the formula the expected values below
    // spell out.
    const double w = 300, h = 84;
    // No samples and one sample: nothing drawn at all.
    for (const auto& samples : {std::vector<LiveSpeed>{}, flat(1, 80e6, 10e6)}) {
        const auto chart = speedChartGeometry(samples, w, h);
        EXPECT_FALSE(chart.drawn) << samples.size();
        EXPECT_TRUE(chart.read.empty());
        EXPECT_TRUE(chart.write.empty());
    }
    // Two samples run from the left edge to the right edge.
    const auto two = speedChartGeometry(flat(2, 0, 0), w, h);
    // An assert, not an expect: front() and back() on an empty list would be undefined.
    ASSERT_TRUE(two.drawn);
    EXPECT_EQ(two.read.front().x, 0);
    EXPECT_EQ(two.read.back().x, w);

    // Sixty zero samples: both lines flat, 2 points above the bottom, against the floor.
    const auto idle = speedChartGeometry(flat(60, 0, 0), w, h);
    ASSERT_EQ(idle.read.size(), 60u);
    // The scale's top is 1.15 times the largest speed, and that largest speed counts as at least
    // 50 MB/s. An idle drive thus gets a top of 57.5 MB/s instead of a division by zero.
    EXPECT_DOUBLE_EQ(idle.top, 1.15 * 50'000'000);
    for (std::size_t i = 0; i < 60; ++i) {
        EXPECT_DOUBLE_EQ(idle.read[i].y, h - 2);
        EXPECT_DOUBLE_EQ(idle.write[i].y, h - 2);
        // Sixty samples have 59 gaps between them, so dividing by 59 puts the last point exactly
        // on the right edge.
        EXPECT_DOUBLE_EQ(idle.read[i].x, w * static_cast<double>(i) / 59);
    }
    // A lone sample under the floor is drawn against the floor.
    auto low = flat(60, 0, 0);
    low[30].read = 40'000'000;
    const auto lowChart = speedChartGeometry(low, w, h);
    EXPECT_DOUBLE_EQ(lowChart.top, 1.15 * 50'000'000);
    // 40 MB/s against a top of 57.5 MB/s rises about 54.3 of the 78 points, to y of about 27.7.
    // Scaled to its own size, such light traffic would look like a full load.
    EXPECT_DOUBLE_EQ(lowChart.read[30].y, (h - 2) - (h - 6) * 40'000'000 / (1.15 * 50'000'000));

    // A spike sets the scale: it sits at 1 / 1.15 of the plot height, the rest shrinks under it.
    auto spike = flat(60, 20'000'000, 5'000'000);
    // The spike is in the write line, yet the read line shrinks too: both share one scale. The top
    // becomes 115 MB/s, so the spike stands at y of about 14.2 and a read of 20 MB/s at about
    // 68.4.
    spike[45].write = 100'000'000;
    const auto spiked = speedChartGeometry(spike, w, h);
    EXPECT_DOUBLE_EQ(spiked.top, 1.15 * 100'000'000);
    EXPECT_DOUBLE_EQ(spiked.write[45].y, (h - 2) - (h - 6) / 1.15);
    EXPECT_DOUBLE_EQ(spiked.read[0].y, (h - 2) - (h - 6) * 20'000'000 / (1.15 * 100'000'000));
    // y grows downwards, so "not above the top" means at least 4. The small allowance is for
    // floating-point rounding.
    for (const auto& point : spiked.write) EXPECT_GE(point.y, 4 - 1e-9) << "nothing above the scale's top";
}

TEST(ActivityCard, BenchmarkButtonPanelAndLastRowByPhase)
{
    using Phase = BenchmarkModel::Phase;
    struct Case {
        const char* what;
        std::optional<Phase> phase; // none: the page has no benchmark model
        bool panelGiven;
        ActivityBenchmark shown;
    };
    // The three flags are the button, the panel and the last benchmark's row. While confirming or
    // running, the panel has the floor and the button goes; once done, failed or refused, both
    // show, so another run can be started. The row stays false throughout because this table is
    // run with no saved benchmark.
    const Case cases[] = {
        {"idle", Phase::idle(), true, {true, false, false}},
        {"confirm", Phase::confirm(), true, {false, true, false}},
        {"running", Phase::running(1, 2), true, {false, true, false}},
        {"done", Phase::done(), true, {true, true, false}},
        {"failed", Phase::failed("The benchmark stopped."), true, {true, true, false}},
        {"refused", Phase::refused(), true, {true, true, false}},
        // Without the panel an offer would show nowhere: the button stays off.
        {"idle, no panel", Phase::idle(), false, {false, false, false}},
        {"confirm, no panel", Phase::confirm(), false, {false, false, false}},
        {"no model", std::nullopt, true, {false, false, false}},
    };
    for (const auto& c : cases) {
        // A null phase stands for a page with no benchmark model, so the optional is turned into a
        // pointer. It points into the case table, which outlives the call.
        EXPECT_EQ(activityBenchmark(c.phase ? &*c.phase : nullptr, c.panelGiven, std::nullopt), c.shown) << c.what;
    }

    // The last benchmark row: idle only, and only for a benchmark that measured something.
    SavedBenchmark measured;
    // Starts with samples for both sequential tests. The copy made below differs in its empty runs
    // alone, so a hidden row there can be put down to the missing measurements and not to the date
    // or drive.
    measured.driveKey = "S1";
    measured.ceilingMBps = 1000;
    measured.date = Support::Date{} + std::chrono::hours(24 * 365 * 56);
    measured.runs.samples[BenchTest::sequentialRead] = {900, 910, 905};
    measured.runs.samples[BenchTest::sequentialWrite] = {800, 820, 810};
    SavedBenchmark nothing = measured;
    nothing.runs = BenchRuns{};
    const Phase idle = Phase::idle();
    const Phase confirm = Phase::confirm();
    EXPECT_TRUE(activityBenchmark(&idle, true, measured).showsLastBenchmark);
    EXPECT_TRUE(activityBenchmark(nullptr, false, measured).showsLastBenchmark) << "the row needs no model";
    EXPECT_FALSE(activityBenchmark(&confirm, true, measured).showsLastBenchmark) << "the panel takes its place";
    EXPECT_FALSE(activityBenchmark(&idle, true, nothing).showsLastBenchmark) << "a benchmark that measured nothing";
    EXPECT_FALSE(activityBenchmark(&idle, true, std::nullopt).showsLastBenchmark);
    // Confirm was checked above through activityBenchmark. The remaining phases other than idle
    // are put straight to the rule itself, which takes the bare phase case without its progress or
    // message.
    for (const auto phase : {Phase::Case::running, Phase::Case::failed, Phase::Case::done, Phase::Case::refused}) {
        EXPECT_FALSE(showsLastBenchmark(measured, phase));
    }
}

TEST(SpeedChart, BadSamplesAreDrawnAsZero)
{
    const double h = 84;
    auto samples = flat(4, 10'000'000, 10'000'000);
    // Between them the two bad samples hold NaN, both infinities and a small negative number. The
    // good samples on either side keep the chart drawn and give it a finite scale.
    samples[1] = {notANumber, inf};
    samples[2] = {-inf, -3};
    const auto chart = speedChartGeometry(samples, 100, h);
    ASSERT_TRUE(chart.drawn);
    // With its largest good speed at 10 MB/s the chart falls back to the 50 MB/s floor. Taking the
    // infinity as the largest would make the top infinite.
    EXPECT_DOUBLE_EQ(chart.top, 1.15 * 50'000'000) << "an infinity must not flatten the scale";
    for (std::size_t i : {1u, 2u}) {
        EXPECT_DOUBLE_EQ(chart.read[i].y, h - 2) << i;
        EXPECT_DOUBLE_EQ(chart.write[i].y, h - 2) << i;
    }
    for (const auto& point : chart.read) EXPECT_TRUE(std::isfinite(point.y));

    // A spike near the largest double still tops the scale instead of
    // making it infinite and dropping every point to the bottom line.
    auto huge = flat(3, 10'000'000, 0);
    // Unlike an infinity, this is a finite speed and must count. Multiplying it by 1.15 would
    // overflow, so the top has to stay finite, and the spike then sits at the very top, y = 4,
    // without the usual headroom. Next to it 10 MB/s is too small to move off the bottom line.
    huge[1].read = std::numeric_limits<double>::max();
    const auto hugeChart = speedChartGeometry(huge, 100, h);
    EXPECT_TRUE(std::isfinite(hugeChart.top));
    EXPECT_DOUBLE_EQ(hugeChart.read[1].y, 4);
    EXPECT_DOUBLE_EQ(hugeChart.read[0].y, h - 2);
}

TEST(WritesCard, RowsFromTheSystemFigures)
{
    // Decimal gigabytes, matching how the expected texts count.
    constexpr std::uint64_t GB = 1'000'000'000;
    struct Case {
        std::uint64_t total, swap, own, bench;
        std::vector<std::string> values;
        std::vector<double> fractions;
        std::string totalText;
    };
    // The rows are swap, the app's own writes less its benchmark's, and the remainder. In the
    // second case 12 GB own minus 10 GB benchmark leaves 2, and the benchmark's share falls to
    // "Everything else": 100 - 30 - 2 = 68. When the counters disagree, the parts are held within
    // the total: with 10 GB written and 9 swapped, 4 own is cut to 1. Swap larger than the total
    // raises the total to 8 instead. All zeros give fractions of 0, not NaN.
    const Case cases[] = {
        {100 * GB, 30 * GB, 5 * GB, 0, {"30\u00A0GB", "5\u00A0GB", "65\u00A0GB"}, {0.3, 0.05, 0.65}, "100\u00A0GB"},
        {100 * GB, 30 * GB, 12 * GB, 10 * GB, {"30\u00A0GB", "2\u00A0GB", "68\u00A0GB"}, {0.3, 0.02, 0.68}, "100\u00A0GB"},
        {10 * GB, 9 * GB, 4 * GB, 0, {"9\u00A0GB", "1\u00A0GB", "0\u00A0bytes"}, {0.9, 0.1, 0}, "10\u00A0GB"},
        {5 * GB, 8 * GB, 0, 0, {"8\u00A0GB", "0\u00A0bytes", "0\u00A0bytes"}, {1, 0, 0}, "8\u00A0GB"},
        {0, 0, 0, 0, {"0\u00A0bytes", "0\u00A0bytes", "0\u00A0bytes"}, {0, 0, 0}, "0\u00A0bytes"},
    };
    for (const auto& c : cases) {
        SystemStats system;
        system.writtenSinceBootBytes = c.total;
        system.swapOutBytesSinceBoot = c.swap;
        system.selfWrittenBytes = c.own;
        // No date formatter is passed. That works because no boot date is set either, so the card
        // says "Since startup" without needing one.
        const auto content = writesContent(system, c.bench, {});
        EXPECT_EQ(content.total, c.totalText);
        ASSERT_EQ(content.rows.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(content.rows[i].value, c.values[i]) << c.total << " row " << i;
            EXPECT_NEAR(content.rows[i].fraction, c.fractions[i], 1e-12) << c.total << " row " << i;
        }
        EXPECT_EQ(content.rows[0].label, "Swap");
        EXPECT_EQ(content.rows[2].label, "Everything else");
        EXPECT_EQ(content.since, "Since startup");
    }
    SystemStats booted;
    // The clock's zero value is still a date that was set, so the card must use the formatter and
    // not treat it as missing.
    booted.bootDate = Support::Date{};
    EXPECT_EQ(writesContent(booted, 0, [](Support::Date) { return std::string("Oct 7, 2026 at 2:14 PM"); }).since,
              "Since Oct 7, 2026 at 2:14 PM");
}

TEST(WritesCard, BootDateInTheLocaleAndZone)
{
    // 2026-10-07 14:14:00 UTC.
    const Support::Date date = Support::Date{} + std::chrono::seconds(1'791'382'440);
    const auto shown = abbreviatedDateAndTime(date, TimeStyle{Support::Locale::english(), "UTC"});
    // rfind with position 0 tests whether the text starts with the date. The time is searched for
    // on its own, which leaves the joining words and spaces to the locale.
    EXPECT_EQ(shown.rfind("Oct 7, 2026", 0), 0U) << shown;
    EXPECT_NE(shown.find("2:14"), std::string::npos) << shown;
    // The same instant, five and a half hours ahead of UTC: 14:14 becomes 19:44, or 7:44 in the
    // evening.
    const auto kolkata = abbreviatedDateAndTime(date, TimeStyle{Support::Locale::english(), "Asia/Kolkata"});
    EXPECT_NE(kolkata.find("7:44"), std::string::npos) << "the zone's own time of day: " << kolkata;
    const auto german = abbreviatedDateAndTime(date, TimeStyle{Support::Locale{"de_DE"}, "UTC"});
    EXPECT_EQ(german.rfind("07.10.2026", 0), 0U) << german;
    // An unknown zone gives an empty string, so a wrong time is never shown as if it were right.
    EXPECT_EQ(abbreviatedDateAndTime(date, TimeStyle{Support::Locale::english(), "Nowhere/City"}), "");
}

TEST(ChecksCard, RecentReadingsAndHeader)
{
    OverviewInput input;
    // A Thunderbolt drive is read live, so the header names the interval from checkMinutes. With
    // no readings yet, the card keeps its title, header and note and puts a sentence where the
    // rows would be.
    input.drive = drive(Kind::thunderbolt, Tier::warning);
    input.checkMinutes = 10;
    const auto empty = checksContent(input);
    EXPECT_EQ(empty.title, "Readings");
    EXPECT_EQ(empty.header, "Live · every 10 min");
    EXPECT_EQ(empty.empty, "First reading today.");
    EXPECT_EQ(empty.note, "A reading is kept at most once an hour.");

    // Readings store the tier as text, so a word that matches no tier has to be handled too. The
    // first three never reach the card, which keeps the last four.
    const char* tiers[] = {"healthy", "watch", "warning", "failing", "limited", "watch", "bogus"};
    for (int i = 0; i < 7; ++i) {
        Reading reading;
        reading.driveID = "S1";
        reading.date = Support::Date{} + std::chrono::hours(i);
        reading.tier = tiers[i];
        // Zero life left is a real value and must read "0% life left"; the other readings leave it
        // unset.
        if (i == 5) reading.lifeLeft = 0;
        input.readings.push_back(reading);
    }
    const auto seven = checksContent(input);
    ASSERT_EQ(seven.rows.size(), 4u);
    EXPECT_FALSE(seven.empty);
    EXPECT_EQ(seven.rows[0].date, input.readings[3].date) << "the 4th to the 7th, newest at the bottom";
    EXPECT_EQ(seven.rows[3].date, input.readings[6].date);
    // In order these are failing, limited, watch and the unknown word. The level comes from the
    // tier alone: the unknown one falls back to 0, the same as limited, and like it ends in "not
    // read".
    const std::vector<int> levels{seven.rows[0].level, seven.rows[1].level, seven.rows[2].level, seven.rows[3].level};
    EXPECT_EQ(levels, (std::vector<int>{2, 0, 4, 0}));
    EXPECT_EQ(seven.rows[0].end, "Failing");
    EXPECT_EQ(seven.rows[1].end, "not read");
    EXPECT_EQ(seven.rows[2].end, "0% life left");
    EXPECT_EQ(seven.rows[3].end, "not read");
    EXPECT_TRUE(seven.rows[0].rule && seven.rows[1].rule && seven.rows[2].rule);
    // The rule is a line between rows, so the bottom row has none; a single row, checked below, is
    // also the bottom one.
    EXPECT_FALSE(seven.rows[3].rule);

    input.readings.resize(1);
    const auto one = checksContent(input);
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_FALSE(one.rows[0].rule);
}

// Approval is stored by signature, not by usbKey, which stays set in all cases here.
TEST(ChecksCard, UsbHeaderFollowsApprovalAndAutoCheck)
{
    auto usb = drive(Kind::usb);
    usb.usbKey = "1-2-1000";
    usb.usbSignature = "152D:0583:1000";
    struct Case {
        const char* what;
        bool usbAvailable, autoCheck, approved, signature;
        std::string header;
    };
    // "When it's plugged in" needs all four: USB hand-over available, automatic checks on, the
    // signature approved, and a signature on the drive. Lacking one of the last three leaves
    // checking to the user. Where hand-over isn't available, approval doesn't matter and the
    // header goes back to the live interval.
    const Case cases[] = {
        {"approved, auto", true, true, true, true, "When it\u2019s plugged in"},
        {"approved, no auto", true, false, true, true, "When you check it"},
        {"not approved", true, true, false, true, "When you check it"},
        {"no signature", true, true, true, false, "When you check it"},
        {"no hand-over here", false, true, true, true, "Live · every 10 min"},
    };
    for (const auto& c : cases) {
        OverviewInput input;
        input.drive = usb;
        if (!c.signature) input.drive.usbSignature.reset();
        input.usbAvailable = c.usbAvailable;
        input.autoCheckUSB = c.autoCheck;
        // Inserted even in the case without a signature, which shows that an approval on file
        // doesn't count for a drive that can't be matched to it.
        if (c.approved) input.approvedUSB.insert("152D:0583:1000");
        const auto content = checksContent(input);
        EXPECT_EQ(content.title, "Checks") << c.what;
        EXPECT_EQ(content.header, c.header) << c.what;
    }
}

TEST(HowCard, SentenceByRaidFacts)
{
    auto summary = drive(Kind::usb);
    summary.readSource = "Connected over USB.";
    EXPECT_EQ(howSentence(summary), "Connected over USB.");
    // Membership can be known before the set's details are. The sentence then speaks of "a
    // software RAID set"; once raid is filled in, it gives the number of drives, the set's name
    // and its level.
    summary.isRAIDMember = true;
    EXPECT_EQ(howSentence(summary),
              "Connected over USB. It\u2019s a member of a software RAID set, so Pelloran never takes it over.");
    DriveKit::RAIDInfo raid;
    raid.setName = "Raid2TB";
    raid.memberCount = 2;
    raid.level = "Mirror";
    summary.raid = raid;
    EXPECT_EQ(howSentence(summary), "Connected over USB. It\u2019s one of 2 drives in the Raid2TB " + raid.levelText() +
                                        ", so Pelloran never takes it over.");
}

TEST(TipCard, SwapShare)
{
    constexpr std::uint64_t GB = 1'000'000'000;
    struct Case {
        std::uint64_t written, swap;
        std::int64_t percent;
    };
    // Shares round to the nearest whole percent with halves going up: 24.5 gives 25, and 1 of 200
    // gives 1. Nothing written gives 0 instead of dividing by zero, and swap above the total stops
    // at 100.
    const Case cases[] = {
        {0, 5 * GB, 0}, {1000 * GB, 245 * GB, 25}, {1000 * GB, 240 * GB, 24}, {200, 1, 1}, {5 * GB, 8 * GB, 100},
    };
    for (const auto& c : cases) {
        SystemStats system;
        system.writtenSinceBootBytes = c.written;
        system.swapOutBytesSinceBoot = c.swap;
        EXPECT_EQ(swapPercent(system), c.percent) << c.written << " " << c.swap;
    }
}

// An input that changes only the live figures, or what no block shows
// differently, leaves the page as it stands; anything a block reads otherwise
// builds it again.
TEST(OverviewPage, LiveFiguresAloneAreToldFromWhatTheBlocksShow)
{
    OverviewInput shown;
    shown.drive = drive(Kind::internalSSD);
    shown.now = Support::Date{} + std::chrono::hours(24 * 365 * 50);
    // Three minutes back, so one second more still reads as the same age, while two hours more
    // does not. The cases that move now rely on this.
    shown.lastRefresh = shown.now - std::chrono::minutes(3);
    shown.speed = {40e6, 8e6};
    shown.peak = {310e6, 120e6};
    shown.history = flat(60, 40e6, 8e6);
    shown.system.writtenSinceBootBytes = 182'400'000'000;
    shown.system.swapOutBytesSinceBoot = 21'700'000'000;
    shown.system.bootDate = shown.now - std::chrono::hours(30);
    Reading reading;
    reading.driveID = shown.drive.id;
    reading.date = shown.now - std::chrono::hours(20);
    reading.tier = "healthy";
    shown.readings = {reading};

    struct Case {
        const char* what;
        std::function<void(OverviewInput&)> change;
        bool liveOnly;
    };
    // The comparison is by what the blocks would display, not by raw fields: one byte on top of
    // 182.4 GB leaves the text alike, 50 GB more does not. The low-space setting counts as a
    // change even though this drive has no free space set.
    const Case cases[] = {
        {"nothing", [](OverviewInput&) {}, true},
        {"the second's speeds, peaks and chart",
         [](OverviewInput& next) {
             next.speed = {1e9, 2e9};
             next.peak = {1e9, 2e9};
             next.history.push_back({1e9, 2e9});
         },
         true},
        {"a second later", [](OverviewInput& next) { next.now += std::chrono::seconds(1); }, true},
        {"the process's own time, which no block shows", [](OverviewInput& next) { next.system.selfCPUPercent = 12; },
         true},
        {"a byte more written: the figure reads alike",
         [](OverviewInput& next) { next.system.writtenSinceBootBytes += 1; }, true},
        {"50 GB more written", [](OverviewInput& next) { next.system.writtenSinceBootBytes += 50'000'000'000; }, false},
        {"the last check reads otherwise", [](OverviewInput& next) { next.now += std::chrono::hours(2); }, false},
        {"a new reading", [&reading](OverviewInput& next) { next.readings.push_back(reading); }, false},
        {"the drive's tier", [](OverviewInput& next) { next.drive.tier = Tier::warning; }, false},
        {"the low-space setting", [](OverviewInput& next) { next.lowSpacePercent = 20; }, false},
        {"the drive went away", [](OverviewInput& next) { next.away = true; }, false},
    };
    for (const auto& test : cases) {
        // Each case changes a fresh copy, so one case's change can't leak into the next.
        auto next = shown;
        test.change(next);
        EXPECT_EQ(differsInLiveFiguresOnly(shown, next), test.liveOnly) << test.what;
    }
}
