/*
 * Checks how findings from a drive's stored readings change its summary, and how the same kind of
 * readings yield a forecast of remaining life. The first tests hand applyingHistory a summary, a
 * list of hand-made findings and a recording wording, then compare tier, title, line, score and
 * flagged signals with a table. The last two call lifeForecastFromHistory with a drive's current
 * figures and older readings, and work the expected bounds out again from bytes per point of wear
 * and bytes per day. Because the findings are built here, the rules that normally produce them
 * play no part.
 */
#include "Pelloran/rules/model/HistoryApplication.h"
#include "ReadingSamples.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using namespace ReadingSamples;
using Rule = HistoryFinding::Rule;
using Kind = DriveSummary::Kind;
using Confidence = DriveKit::LifeForecast::Confidence;

namespace {

// Stands in for the read pass's wording and shows what it was asked.
struct RecordingWording {
    // Both callables turn their arguments into plain text, so comparing one string shows which
    // tier, life used, forecast and findings were passed on. A result starting with "line(" proves
    // the wording was asked again; "The line as read." proves the old line was kept.
    SummaryLineWording wording{
        [](Tier tier, std::optional<std::int64_t> lifeUsed, const std::optional<DriveKit::LifeForecast>& forecast,
           const std::vector<DriveKit::Finding>& findings) {
            std::string line = "line(" + std::string(rawValue(tier)) + ", used " +
                               (lifeUsed ? std::to_string(*lifeUsed) : "none") + ", " +
                               (forecast ? "forecast" : "no forecast");
            for (const auto& finding : findings) {
                // The word signal is added just for a finding that carries one. No expected line
                // below contains it, so findings made from history have to reach the wording
                // without a signal.
                line += ", verdict " + std::to_string(DriveKit::verdictRawValue(finding.verdict)) + " " +
                        finding.message + (finding.signal ? " signal" : "");
            }
            return line + ").";
        },
        [](const DriveKit::RAIDInfo& raid) { return "In " + raid.setName + "."; }};
};

HistoryFinding finding(Rule rule, std::optional<Tier> tier, const char* message)
{
    // Points are filled in for a spare drop alone, and held stays false, so the tables below vary
    // rule, tier and message.
    return {rule, tier, message, rule == Rule::spareDrop ? std::optional<std::int64_t>(12) : std::nullopt, false};
}

// Score, line and findings get known values that the recording wording would not produce, so a
// test can tell kept text from rewritten text. Pass a null score for a drive that has none.
DriveSummary summaryAt(Tier tier, std::optional<std::int64_t> score = 80)
{
    DriveSummary summary = drive("S1", Kind::usb, tier);
    summary.score = score;
    summary.line = "The line as read.";
    summary.findings = {"As read."};
    return summary;
}

} // namespace

TEST(HistoryApplication, NoFindingsLeaveTheSummaryAsItWas)
{
    const RecordingWording words;
    const DriveSummary summary = summaryAt(Tier::watch);
    // Comparing the whole summary also covers the history and the flagged signals: an empty list
    // must not fill in either of them, nor cause the line to be worded again.
    EXPECT_EQ(applyingHistory(summary, {}, words.wording), summary);
}

TEST(HistoryApplication, RisingErrorsLowerTheScore)
{
    const RecordingWording words;
    const auto errors = finding(Rule::errorsRising, std::nullopt, "Errors rose.");
    const auto log = finding(Rule::errorLogRising, std::nullopt, "The log grew.");
    struct Case {
        std::optional<std::int64_t> score;
        std::vector<HistoryFinding> findings;
        std::optional<std::int64_t> expected;
    };
    // Rising errors cap the score at 50, and a growing log takes 5 off with a floor of 0. The cap
    // comes first: 80 with both becomes 50 and then 45, whereas subtracting first would give 75
    // and then 50. A score of 40 is already under the cap and stays, 3 minus 5 stops at 0, and a
    // missing score stays missing.
    const std::vector<Case> cases{
        {80, {errors}, 50},   {80, {errors, log}, 45}, {40, {errors}, 40}, {3, {log}, 0},
        {std::nullopt, {errors, log}, std::nullopt},   {80, {log, log}, 75}, // the rule counts once
    };
    for (const auto& c : cases) {
        // The -1 merely labels a failure of the case without a score.
        EXPECT_EQ(applyingHistory(summaryAt(Tier::healthy, c.score), c.findings, words.wording).score, c.expected)
            << (c.score ? *c.score : -1);
    }
}

TEST(HistoryApplication, FindingsRaiseTheTierAndAddTheirSentences)
{
    const RecordingWording words;
    const auto spare = finding(Rule::spareDrop, Tier::warning, "Spare fell.");
    const auto shortLife = finding(Rule::shortForecast, Tier::watch, "Short forecast.");
    const auto weekly = finding(Rule::errorsWeekOverWeek, Tier::failing, "Errors two weeks running.");
    const auto errors = finding(Rule::errorsRising, std::nullopt, "Errors rose.");
    struct Case {
        const char* name;
        DriveSummary summary;
        std::vector<HistoryFinding> findings;
        Tier tier;
        std::string title;
        std::string line;
    };
    // Sets a life used and a forecast so that the reworded line can show both being handed to the
    // wording. The kind matters too, since an internal SSD gets its own headline.
    DriveSummary internal = summaryAt(Tier::healthy);
    internal.kind = Kind::internalSSD;
    internal.lifeUsed = 9;
    internal.forecast = DriveKit::LifeForecast{4, 6, Confidence::medium, false};
    // A RAID member needs the set's sentence after the new line. The second callable supplies it,
    // and the expected text joins the two with one space.
    DriveSummary member = summaryAt(Tier::watch);
    member.raid = DriveKit::RAIDInfo{"Raid2TB", "Mirror", "Degraded", "Online", 2, std::string("disk12")};
    // Findings can raise the tier but not lower it, and title and line are rewritten just when the
    // tier changes. The worst finding supplies the new tier and is the one passed to the wording;
    // at equal tiers the earlier one is. So watch, failing and warning findings together on a
    // healthy drive give failing, worded with the failing message alone. Verdicts 1, 2 and 3 go
    // with watch, warning and failing.
    const std::vector<Case> cases{
        {"a watch drive with a spare drop becomes warning", summaryAt(Tier::watch), {spare}, Tier::warning,
         "This drive needs care.", "line(warning, used none, no forecast, verdict 2 Spare fell.)."},
        {"a failing drive stays failing", summaryAt(Tier::failing), {spare}, Tier::failing,
         summaryAt(Tier::failing).title, "The line as read."},
        {"a failed drive keeps everything", summaryAt(Tier::failed), {weekly, spare}, Tier::failed,
         summaryAt(Tier::failed).title, "The line as read."},
        {"findings without a tier never change it", summaryAt(Tier::healthy), {errors}, Tier::healthy,
         summaryAt(Tier::healthy).title, "The line as read."},
        {"a limited drive with a watch finding becomes watch", summaryAt(Tier::limited), {shortLife}, Tier::watch,
         "Worth watching.", "line(watch, used none, no forecast, verdict 1 Short forecast.)."},
        {"the worst finding wins", summaryAt(Tier::healthy), {shortLife, weekly, spare}, Tier::failing,
         "This drive needs attention.", "line(failing, used none, no forecast, verdict 3 Errors two weeks running.)."},
        {"of two at the same tier, the first in order", summaryAt(Tier::healthy),
         {finding(Rule::shortForecast, Tier::warning, "First."), spare}, Tier::warning, "This drive needs care.",
         "line(warning, used none, no forecast, verdict 2 First.)."},
        {"the internal SSD's headline, with its life used and forecast", internal, {spare}, Tier::warning,
         "Your SSD needs care.", "line(warning, used 9, forecast, verdict 2 Spare fell.)."},
        {"a RAID member's line ends with the set's sentence", member, {spare}, Tier::warning, "This drive needs care.",
         "line(warning, used none, no forecast, verdict 2 Spare fell.). In Raid2TB."},
    };
    for (const auto& c : cases) {
        const auto result = applyingHistory(c.summary, c.findings, words.wording);
        EXPECT_EQ(result.tier, c.tier) << c.name;
        EXPECT_EQ(result.title, c.title) << c.name;
        EXPECT_EQ(result.line, c.line) << c.name;
        // The history keeps the complete list in its given order, including findings that did not
        // decide the tier and those on a drive whose tier stayed put.
        EXPECT_EQ(result.history, c.findings) << c.name;
        // The messages go after the findings the summary already had, one for each history
        // finding, whether or not the tier moved.
        auto expectedFindings = c.summary.findings;
        for (const auto& f : c.findings) expectedFindings.push_back(f.message);
        EXPECT_EQ(result.findings, expectedFindings) << c.name;
        // Nothing else changes.
        auto rest = result;
        // Puts back the fields that history may change, so the comparison below covers everything
        // else in the summary. A new field that applyingHistory sets must be restored here as
        // well, or the cases fail. Score and flagged signals are reset without a check because
        // they have tests of their own.
        rest.tier = c.summary.tier;
        rest.title = c.summary.title;
        rest.line = c.summary.line;
        rest.findings = c.summary.findings;
        rest.history = c.summary.history;
        rest.flaggedSignals = c.summary.flaggedSignals;
        rest.score = c.summary.score;
        EXPECT_EQ(rest, c.summary) << c.name;
    }
}

TEST(HistoryApplication, FlaggedSignals)
{
    const RecordingWording words;
    struct Case {
        const char* name;
        DriveSummary summary;
        std::vector<HistoryFinding> findings;
        std::vector<std::string> expected;
    };
    // Has no stored signals set here, so the 75 percent life used has to produce the "life" flag
    // by itself.
    DriveSummary worn = summaryAt(Tier::watch);
    worn.lifeUsed = 75;
    DriveSummary stored = summaryAt(Tier::watch);
    // The order is deliberately not the one expected back. After an errors finding is added, the
    // result is spare, errors, temp: sorted into the fixed order, with selfTest left out because
    // it is not among the known signals.
    stored.flaggedSignals = std::vector<std::string>{"temp", "selfTest", "spare"};
    DriveSummary hot = summaryAt(Tier::watch);
    hot.temperatureC = 72;
    hot.lifeUsed = 75; // stored signals win over the figures
    hot.flaggedSignals = std::vector<std::string>{"temp"};
    // Signals start from the stored list, or from the figures when there is none, and the findings
    // then add theirs. A spare drop adds "spare", a short forecast adds "life", and the two error
    // rules share one "errors" entry, so having both does not list it twice. The error-log rule
    // adds nothing, which lets the last case show the stored list on its own.
    const std::vector<Case> cases{
        {"life from the figures, spare from the finding", worn, {finding(Rule::spareDrop, Tier::warning, "x")},
         {"life", "spare"}},
        {"error rules flag errors", summaryAt(Tier::watch),
         {finding(Rule::errorsRising, std::nullopt, "x"), finding(Rule::errorsWeekOverWeek, Tier::failing, "y")},
         {"errors"}},
        {"the error-log rule flags nothing", summaryAt(Tier::watch), {finding(Rule::errorLogRising, std::nullopt, "x")},
         {}},
        {"a short forecast flags life", summaryAt(Tier::watch), {finding(Rule::shortForecast, Tier::watch, "x")},
         {"life"}},
        {"stored signals in the fixed order, unknown ones dropped", stored,
         {finding(Rule::errorsRising, std::nullopt, "x")}, {"spare", "errors", "temp"}},
        {"stored signals replace the figures", hot, {finding(Rule::errorLogRising, std::nullopt, "x")}, {"temp"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applyingHistory(c.summary, c.findings, words.wording).flaggedSignals, c.expected) << c.name;
    }
}

namespace {

// Decimal terabyte, so 1 TB over 100 days is exactly 10 GB a day.
constexpr std::uint64_t TB = 1'000'000'000'000;

// The 2 TB written by default pairs with readings of 1 TB from 100 days ago. Life left is derived
// from life used without a clamp, so 140 used gives -40 left; with no life used it is not set
// here.
DriveSummary wearingDrive(std::optional<std::int64_t> lifeUsed, std::optional<std::uint64_t> written = 2 * TB)
{
    DriveSummary summary = drive("S4EWNX0R123456", Kind::internalSSD);
    summary.bsdName = "disk0";
    summary.capacityBytes = static_cast<std::int64_t>(TB);
    summary.lifeUsed = lifeUsed;
    if (lifeUsed) summary.lifeLeft = 100 - *lifeUsed;
    summary.dataWrittenBytes = written;
    return summary;
}

} // namespace

TEST(HistoryApplication, NoForecastFromHistory)
{
    const std::vector<Reading> hundredDays{R(daysAgo(100)).written(TB)};
    DriveSummary noIdentity = wearingDrive(5);
    // A BSD name such as disk0 can belong to another drive after a restart, so readings filed
    // under it cannot be tied to one drive.
    noIdentity.id = noIdentity.bsdName;
    struct Case {
        const char* name;
        DriveSummary drive;
        std::vector<Reading> readings;
    };
    // Each case takes away one thing a forecast needs and leaves the rest usable. In the last one
    // the old reading already has the drive's current 2 TB, so the daily pace is zero and there is
    // nothing to divide by.
    const std::vector<Case> cases{
        {"an id that is the BSD name", noIdentity, hundredDays},
        {"no life used", wearingDrive(std::nullopt), hundredDays},
        {"no data written", wearingDrive(5, std::nullopt), hundredDays},
        {"life used 100", wearingDrive(100), hundredDays},
        {"life used 140", wearingDrive(140), hundredDays},
        {"no readings", wearingDrive(5), {}},
        {"under 14 days", wearingDrive(5), {R(daysAgo(13.9)).written(TB)}},
        {"nothing written since", wearingDrive(5), {R(daysAgo(100)).written(2 * TB)}},
    };
    for (const auto& c : cases) EXPECT_FALSE(lifeForecastFromHistory(c.drive, c.readings, now)) << c.name;
    // The counterpart to the refusals: at 99 percent used one point is left, and the same readings
    // do give a forecast.
    EXPECT_TRUE(lifeForecastFromHistory(wearingDrive(99), hundredDays, now));
}

TEST(HistoryApplication, ForecastFromHistory)
{
    // 10 GB a day over the readings in each case.
    const std::vector<Reading> hundredDays{R(daysAgo(100)).written(TB)};
    // The first reading's 98 is no step, since the moment it was reached is unknown. Steps are
    // timed from the change to 97 at 1.3 TB up to the drive's own 95 at 2.0 TB: 0.7 TB over 2
    // points, or 0.35 TB a point.
    const std::vector<Reading> twoSteps{R(daysAgo(100)).written(1'000'000'000'000).lifeLeft(98),
                                        R(daysAgo(70)).written(1'300'000'000'000).lifeLeft(97),
                                        R(daysAgo(40)).written(1'600'000'000'000).lifeLeft(96)};
    // Same count of steps, but 0.1 TB apart and within 30 days: from 1.8 to 2.0 TB is 0.2 TB over
    // 2 points. The shorter span doubles the margin to 0.2 and lowers the confidence to medium.
    const std::vector<Reading> twoStepsInThirtyDays{R(daysAgo(30)).written(1'700'000'000'000).lifeLeft(98),
                                                    R(daysAgo(20)).written(1'800'000'000'000).lifeLeft(97),
                                                    R(daysAgo(10)).written(1'900'000'000'000).lifeLeft(96)};
    DriveSummary noCapacity = wearingDrive(0, 1'000'000'000);
    // A negative capacity is raised to 1 byte, so the prior becomes 600 bytes for the whole life,
    // or 6 bytes a point.
    noCapacity.capacityBytes = -5;
    struct Case {
        const char* name;
        DriveSummary drive;
        std::vector<Reading> readings;
        double years, spread, margin;
        Confidence confidence;
        bool usesPrior;
    };
    // Years are bytes per point times points left, divided by bytes per day and by 365. With 5
    // points used over 2 TB, a point costs 0.4 TB; 95 points at 10 GB a day last 3800 days, about
    // 10.4 years. The spread is 1 over the number of points or steps the estimate rests on, and 1
    // for the prior.
    const std::vector<Case> cases{
        // The prior: 600 writes of the capacity, 6 TB per point of 1 TB.
        {"nothing used yet: the prior", wearingDrive(0, 2 * TB), hundredDays, 6.0 * TB * 100 / 1e10 / 365, 1.0, 0.1,
         Confidence::low, true},
        {"a capacity below 1 counts as 1 byte", noCapacity, {R(daysAgo(100)).written(0)}, 6.0 * 100 / 1e7 / 365, 1.0,
         0.1, Confidence::low, true},
        {"no wear steps: written over life used", wearingDrive(5), hundredDays, 2.0 * TB / 5 * 95 / 1e10 / 365,
         1.0 / 5, 0.1, Confidence::medium, false},
        {"a wear slope over 2 steps and 100 days", wearingDrive(5), twoSteps, 0.35 * TB * 95 / 1e10 / 365, 1.0 / 2,
         0.1, Confidence::high, false},
        {"the same slope over 30 days", wearingDrive(5), twoStepsInThirtyDays, 0.1 * TB * 95 / 1e10 / 365, 1.0 / 2,
         0.2, Confidence::medium, false},
    };
    for (const auto& c : cases) {
        const auto forecast = lifeForecastFromHistory(c.drive, c.readings, now);
        ASSERT_TRUE(forecast) << c.name;
        // Uncertainty about the wear rate divides the low bound and multiplies the high one, and
        // the margin is applied on top. For 10.4 years with spread 0.2 and margin 0.1, the
        // widening is 1.1 and the bounds come to about 8.5 and 12.6 years.
        const double widening = 1 + 0.5 * c.spread;
        EXPECT_NEAR(forecast->lowYears, (1 - c.margin) * c.years / widening, 1e-9 * c.years) << c.name;
        EXPECT_NEAR(forecast->highYears, (1 + c.margin) * c.years * widening, 1e-9 * c.years) << c.name;
        EXPECT_EQ(forecast->confidence, c.confidence) << c.name;
        EXPECT_EQ(forecast->usesPrior, c.usesPrior) << c.name;
    }
}
