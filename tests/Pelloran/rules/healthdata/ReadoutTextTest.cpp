/*
 * Covers the wording beneath the readout and the score's explanation, mostly as tables of inputs
 * and exact texts. The first tests take numbers, units and counts out of text in several scripts;
 * the next ones turn readings into notes and explanations. The score tests follow a score from the
 * life left through spare and errors in steps(), then through what past readings add in
 * historySteps(). Values at the 64-bit limits recur throughout, because a wrapped number would
 * still look like a plausible figure.
 */
#include "Pelloran/rules/healthdata/ReadoutText.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Pelloran;
using Kind = DriveSummary::Kind;
using Step = ReadoutText::Step;
using Rule = HistoryFinding::Rule;

namespace {

// The largest count the drive's unsigned fields can hold, used where adding to it or multiplying
// it would wrap.
constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();

// The key is both the label and the last member of the row, so a lookup by either finds it.
DriveSummary::Field row(std::string key, std::string value)
{
    return DriveSummary::Field{key, std::move(value), "", key};
}

} // namespace

// Takes the first run of decimal digits and ignores what stands around it, so "1.5%" gives 1 and
// not 15. A run too large for a signed 64-bit number gives nothing, not the largest value.
TEST(ReadoutText, NumberInATextIsReadAsANumber)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> number;
    };
    const Case cases[] = {
        {"10%", 10},
        {"99 %", 99},
        // The first number, as a number: its digits are never run together with the next ones.
        {"1.5", 1},
        {"1.5%", 1},
        {"3,5 %", 3},
        {"at 7, then 9", 7},
        {"Below this is 10 (of 255)", 10},
        // Decimal digits of another script: Arabic-Indic 30 and a percent sign.
        {"\u0663\u0660\u066A", 30},
        {"", std::nullopt},
        {"none", std::nullopt},
        {"\u00BD", std::nullopt}, // a fraction is a number but no decimal digit
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        // Too long for a signed 64-bit number: nothing, never a wrapped value.
        {"9223372036854775808", std::nullopt},
        {"123456789012345678901234567890%", std::nullopt},
        {"\xFF\xFE" "42", 42}, // bytes that are no text are skipped
    };
    for (const auto& c : cases) EXPECT_EQ(ReadoutText::number(c.text), c.number) << c.text;
}

// The split falls after the last digit, together with a plus sign attached to it, and not at the
// first space: "12 345 Go" keeps its grouping space in the value. A text without digits is all
// value, so nothing is lost from the display. Direction marks stay in the part where they stand.
TEST(ReadoutText, ValueAndUnitSplitWhereTheFigureEnds)
{
    struct Case {
        const char* text;
        const char* value;
        const char* unit;
    };
    const Case cases[] = {
        {"500.11 GB", "500.11", "GB"},
        {"12", "12", ""},
        {"1 2 3", "1 2 3", ""},        // the figure runs to its last digit
        {"1.2TB", "1.2", "TB"},         // written together, as Korean writes it
        {"512\uBC14\uC774\uD2B8", "512", "\uBC14\uC774\uD2B8"},
        {"12\u202F345 Go", "12\u202F345", "Go"}, // a space inside the figure stays there
        {"5\u201320+ ans", "5\u201320+", "ans"},
        {"\u2067\u0661\u066B\u0662\u00A0\u2068TB\u2069\u2069", "\u2067\u0661\u066B\u0662", "\u2068TB\u2069\u2069"},
        {"GB", "GB", ""},
        {"2\u00A0TB", "2", "TB"},     // a no-break space is white space too
        {"  7   MB", "7", "MB"},      // the value is trimmed, the unit is not
        {"5 ", "5", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto split = ReadoutText::valueAndUnit(c.text);
        EXPECT_EQ(split.value, c.value) << c.text;
        EXPECT_EQ(split.unit, c.unit) << c.text;
    }
}

// Stricter than number(): the whole value has to be a count, so "12 errors" gives nothing although
// it starts with one. What is accepted is formatted again for the current locale, which is why
// "1.234" and "1234" both come out as "1,234".
TEST(ReadoutText, CountFromTheHealthLog)
{
    struct Case {
        const char* value;
        std::optional<std::string> count;
    };
    // The range is unsigned 64-bit: the largest value passes and the next one gives nothing. A
    // plus sign is accepted and dropped, a minus sign is not. A point is taken as grouping in
    // "1.234", but "1.5 MB" is refused.
    const Case cases[] = {
        {"1234", "1,234"},
        {"0", "0"},
        {"+5", "5"},
        {"18446744073709551615", "18,446,744,073,709,551,615"},
        {"18446744073709551616", std::nullopt}, // beyond 64 bits
        {"12 errors", std::nullopt},
        {"-1", std::nullopt},
        // As the log writes a count in a locale: grouped, or in another script's digits.
        {"1,234", "1,234"},
        {"1.234", "1,234"},
        {"\u0661\u066C\u0662\u0663\u0664", "1,234"},
        {"1.5 MB", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadoutText::count(InsightRow::readErrors, {row("Read errors", c.value)}), c.count) << c.value;
    }
    EXPECT_EQ(ReadoutText::count(InsightRow::readErrors, {row("Write errors", "3")}), std::nullopt) << "another row";
    // The row is found by its key, not by its position: the write errors stand second here.
    EXPECT_EQ(ReadoutText::count(InsightRow::writeErrors, {row("Read errors", "1"), row("Write errors", "3")}), "3");
}

// Being internal comes before the connection for the two kinds tested with it, so the same
// Thunderbolt kind reads "Thunderbolt drive" or "Internal drive" by that flag alone.
TEST(ReadoutText, KindWords)
{
    struct Case {
        Kind kind;
        bool internal;
        const char* word;
    };
    const Case cases[] = {
        {Kind::internalSSD, false, "Internal SSD"}, {Kind::thunderbolt, false, "Thunderbolt drive"},
        {Kind::usb, false, "USB drive"},            {Kind::sdCard, false, "SD card"},
        {Kind::other, false, "External drive"},
        // A Linux computer's own SATA or virtual disk is not external, nor an
        // internal SSD whose read failed, nor an internal NVMe SSD of another kind.
        {Kind::other, true, "Internal drive"},
        {Kind::thunderbolt, true, "Internal drive"},
    };
    for (const auto& c : cases) {
        DriveSummary drive;
        drive.kind = c.kind;
        drive.isInternal = c.internal;
        EXPECT_EQ(ReadoutText::kindWord(drive), c.word);
    }
}

TEST(ReadoutText, DataErrorsAndHoursNotes)
{
    // An unknown count and a count of 0 must read differently: a dash with "not reported" against
    // "0" with "none recorded".
    EXPECT_EQ(ReadoutText::dataErrors(std::nullopt), (ReadoutText::Figure{"\u2014", "not reported"}));
    EXPECT_EQ(ReadoutText::dataErrors(0), (ReadoutText::Figure{"0", "none recorded"}));
    EXPECT_EQ(ReadoutText::dataErrors(1), (ReadoutText::Figure{"1", "uncorrected errors"}));
    EXPECT_EQ(ReadoutText::dataErrors(1234), (ReadoutText::Figure{"1,234", "uncorrected errors"}));

    struct Case {
        std::optional<std::uint64_t> hours;
        const char* note;
    };
    // Under 48 hours there is no note. From there the hours are divided by 24 and rounded to the
    // nearest day: 59 / 24 = 2.46 gives 2. The largest count leaves a remainder of 15, so it
    // rounds up too, which adding 12 before the division would spoil by wrapping past 64 bits.
    const Case cases[] = {
        {std::nullopt, ""}, {0, ""}, {47, ""}, {48, "about 2 days"}, {59, "about 2 days"},
        {60, "about 3 days"}, // 2.5 days round up
        {8760, "about 365 days"},
        {most, "about 768,614,336,404,564,651 days"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadoutText::hoursNote(c.hours), c.note) << c.hours.value_or(0);
}

// The level of the spare is judged first: 100 or more is untouched, 90 or more intact, whatever
// the threshold. Below that the drive's own threshold counts if it lies between 1 and 89, and a
// spare of 0 to 9 is below the critical level even without one.
TEST(ReadoutText, SpareNotes)
{
    struct Case {
        std::optional<std::int64_t> spare;
        std::optional<std::int64_t> threshold;
        const char* note;
    };
    // With a threshold of 10, a spare of 12 or 19 is near it and 20 no longer is. A spare of 5
    // over a threshold of 3 is close as well, but being under 10 weighs more. A negative spare
    // matches none of the levels and reads as shrinking, and the largest threshold is discarded
    // like any other from 90 up.
    const Case cases[] = {
        {std::nullopt, 10, "not reported"},
        {100, std::nullopt, "reserve untouched"},
        {120, 99, "reserve untouched"},
        {95, 99, "reserve intact"},
        {90, std::nullopt, "reserve intact"},
        {12, 10, "near the drive's critical level"},
        {12, 12, "at the drive's critical level"},
        {12, 90, "reserve shrinking"},          // a threshold of 90 or more does not count
        {12, 0, "reserve shrinking"},           // nor one of 0
        {5, 3, "below critical level"},
        {3, 3, "at the drive's critical level"},
        {0, std::nullopt, "below critical level"},
        {9, std::nullopt, "below critical level"},
        {10, std::nullopt, "reserve shrinking"},
        {19, 10, "near the drive's critical level"},
        {20, 10, "reserve shrinking"},
        {-4, std::nullopt, "reserve shrinking"},
        {50, std::numeric_limits<std::int64_t>::max(), "reserve shrinking"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadoutText::spareNote(c.spare, c.threshold), c.note)
            << c.spare.value_or(-999) << " / " << c.threshold.value_or(-999);
    }
}

// Keys are matched exactly, with no trimming or change of case, and an unknown one gives nothing
// rather than an empty text. The spare's explanation gains a second sentence only for a threshold
// from 1 to 89, the same range that spareNote() accepts.
TEST(ReadoutText, ExplanationsByExactKey)
{
    for (const char* key : {"life", "lifeLeft", "written", "temp", "hours", "errors", "spare", "link", "ceiling",
                            "readErrors", "writeErrors", "free"}) {
        const auto info = ReadoutText::info(key, std::nullopt);
        ASSERT_TRUE(info.has_value()) << key;
        EXPECT_FALSE(info->empty()) << key;
    }
    // The first three belong to real cells that have no explanation; the others differ from a
    // known key by case or a space, or are empty.
    for (const char* key : {"capacity", "fs", "health", "Life", "LIFELEFT", "", "lifeLeft "}) {
        EXPECT_EQ(ReadoutText::info(key, std::nullopt), std::nullopt) << key;
    }
    const std::string shortSpare = "Reserve blocks the drive uses to replace worn ones. 100% means the reserve is untouched.";
    EXPECT_EQ(ReadoutText::info("spare", 10), shortSpare + " At 10% or below, this drive counts it as critical.");
    EXPECT_EQ(ReadoutText::info("spare", 89), shortSpare + " At 89% or below, this drive counts it as critical.");
    EXPECT_EQ(ReadoutText::info("spare", 90), shortSpare);
    EXPECT_EQ(ReadoutText::info("spare", 0), shortSpare);
    EXPECT_EQ(ReadoutText::info("spare", std::nullopt), shortSpare);
    EXPECT_EQ(ReadoutText::info("readErrors", std::nullopt),
              "Reads macOS had to report as failed since the drive was connected. Normal is 0.");
    {
        // The wording changes inside this block alone and is put back where the block ends.
        const TestSupport::ScopedWording host(Support::Wording::host);
        EXPECT_EQ(ReadoutText::info("readErrors", std::nullopt),
                  "Reads the system had to report as failed since the drive was connected. Normal is 0.");
    }
}

// The first error costs 10 points and each further one 5, up to 40: three cost 10 + 5 + 5 = 20,
// and the seventh reaches the limit. The count has to be limited before it is multiplied, as 5 + 5
// × the largest count wraps to exactly 0 in 64 bits and would take nothing off.
TEST(ScoreBreakdown, PenaltyForDataErrorsSaturates)
{
    struct Case {
        std::uint64_t errors;
        std::int64_t penalty;
    };
    const Case cases[] = {
        {0, 0},  {1, 10}, {2, 15}, {3, 20}, {6, 35}, {7, 40}, {12, 40},
        // A count no drive should report, but a damaged log can: the penalty stays 40.
        {std::uint64_t{1} << 62, 40},
        {most, 40},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadoutText::dataErrorPenalty(c.errors), c.penalty) << c.errors;
}

namespace {

// Has no life, spare, errors, score or history of its own, so the steps that come out stem from
// what the test sets.
DriveSummary scored(Kind kind)
{
    DriveSummary drive;
    drive.id = "S1";
    drive.bsdName = "disk4";
    drive.name = "Drive";
    drive.kind = kind;
    drive.tier = Tier::healthy;
    return drive;
}

} // namespace

// Checks that the listed steps lead from the life left to the score shown. Life left is 100 minus
// the life used, held between 0 and 100, or the reported life left when no use is given. A lower
// spare then replaces it, errors take their points, and whatever still separates the result from
// the score gets a closing step.
TEST(ScoreBreakdown, StepsOfTheDrivesOwnReadings)
{
    using Status = DriveKit::SMARTStatus;
    // Where ownScore is set, it is the score before history had its say, and the steps end there.
    // With 90 of its own and 50 in the end, the missing 40 are left for historySteps() to explain
    // and add no step here.
    struct Case {
        const char* what;
        Kind kind;
        std::optional<std::int64_t> lifeUsed;
        std::optional<std::int64_t> lifeLeft;
        std::optional<std::int64_t> spare;
        std::optional<std::uint64_t> errors;
        std::optional<std::int64_t> score;
        std::optional<std::int64_t> ownScore;
        Status status;
        std::vector<Step> steps;
    };
    // The closing step depends on the drive. At 90 computed and 10 shown, a failing drive has 80
    // taken off by its warnings, while a verified one is capped by its spare. A USB drive's errors
    // are not priced by the fixed penalty: four of them share the whole gap of 20 with other
    // problems, or read "no change" if there is no gap. Without a score there is nothing to
    // compare, so the list ends with the readings.
    const Case cases[] = {
        {"internal SSD, nothing wrong", Kind::internalSSD, 5, std::nullopt, 100, 0, 95, std::nullopt, Status::verified,
         {{"Life left", "95"}, {"Spare capacity 100%", "no change"}, {"Data errors: 0", "no change"}}},
        {"spare lower than life", Kind::thunderbolt, 10, std::nullopt, 80, std::nullopt, 80, std::nullopt, Status::verified,
         {{"Life left", "90"}, {"Spare capacity 80%: the lower value counts", "80"}}},
        {"a spare of 100 never counts as lower", Kind::thunderbolt, 10, std::nullopt, 100, std::nullopt, 90, std::nullopt,
         Status::verified, {{"Life left", "90"}, {"Spare capacity 100%", "no change"}}},
        {"three errors take 20", Kind::other, 0, std::nullopt, std::nullopt, 3, 80, std::nullopt, Status::verified,
         {{"Life left", "100"}, {"Data errors: 3", "\u221220"}}},
        {"twelve take 40, the most", Kind::other, 0, std::nullopt, std::nullopt, 12, 60, std::nullopt, Status::verified,
         {{"Life left", "100"}, {"Data errors: 12", "\u221240"}}},
        {"a huge count still takes 40", Kind::other, 0, std::nullopt, std::nullopt, most, 60, std::nullopt, Status::verified,
         {{"Life left", "100"}, {"Data errors: 18,446,744,073,709,551,615", "\u221240"}}},
        {"life used 120 starts at 0", Kind::thunderbolt, 120, std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt,
         Status::verified, {{"Life left", "0"}}},
        {"life used -3 starts at 100", Kind::thunderbolt, -3, std::nullopt, std::nullopt, std::nullopt, 100, std::nullopt,
         Status::verified, {{"Life left", "100"}}},
        {"life left alone", Kind::usb, std::nullopt, 73, std::nullopt, std::nullopt, 73, std::nullopt, Status::verified,
         {{"Life left", "73"}}},
        {"life not reported", Kind::other, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 100, std::nullopt,
         Status::verified, {{"Life left: not reported", "\u2014"}}},
        {"failing drive: warnings take the rest", Kind::thunderbolt, 10, std::nullopt, std::nullopt, std::nullopt, 10,
         std::nullopt, Status::failing, {{"Life left", "90"}, {"Warnings the drive raised", "\u221280"}}},
        {"verified drive: capped at the spare's level", Kind::thunderbolt, 10, std::nullopt, std::nullopt, std::nullopt,
         10, std::nullopt, Status::verified, {{"Life left", "90"}, {"Spare at the drive's critical level", "capped at 10"}}},
        {"the drive's own score comes before history", Kind::thunderbolt, 10, std::nullopt, std::nullopt, std::nullopt, 50,
         90, Status::verified, {{"Life left", "90"}}},
        {"USB, nothing taken off", Kind::usb, 10, std::nullopt, 100, 0, 90, std::nullopt, Status::verified,
         {{"Life left", "90"}, {"Spare capacity 100%", "no change"}}},
        {"USB, other problems", Kind::usb, 10, std::nullopt, std::nullopt, std::nullopt, 70, std::nullopt, Status::verified,
         {{"Life left", "90"}, {"Other problems the drive reports", "\u221220"}}},
        {"USB, errors and other problems", Kind::usb, 10, std::nullopt, std::nullopt, 4, 70, std::nullopt, Status::verified,
         {{"Life left", "90"}, {"Data errors (4) and other problems the drive reports", "\u221220"}}},
        {"USB, errors that took nothing", Kind::usb, 10, std::nullopt, std::nullopt, 4, 90, std::nullopt, Status::verified,
         {{"Life left", "90"}, {"Data errors: 4", "no change"}}},
        {"no score: nothing beyond the readings", Kind::thunderbolt, 10, std::nullopt, std::nullopt, 2, std::nullopt,
         std::nullopt, Status::verified, {{"Life left", "90"}, {"Data errors: 2", "\u221215"}}},
    };
    for (const auto& c : cases) {
        // A new drive for each case, as most cases rely on some readings being absent.
        auto drive = scored(c.kind);
        drive.lifeUsed = c.lifeUsed;
        drive.lifeLeft = c.lifeLeft;
        drive.spare = c.spare;
        drive.dataErrors = c.errors;
        drive.score = c.score;
        drive.ownScore = c.ownScore;
        drive.smartStatus = c.status;
        EXPECT_EQ(ReadoutText::steps(drive), c.steps) << c.what;
    }
}

TEST(ScoreBreakdown, ASATADiskIsExplainedLikeAUSBDrive)
{
    // A SATA disk read in place on Linux is judged on ATA attributes: its
    // score falls for a failed self-test or pending sectors, never for a
    // spare it does not report.
    auto sata = scored(Kind::other);
    // The link text is the only part of the transfer mode filled in, and it is what marks this
    // drive as SATA; its kind is the general Kind::other.
    sata.transferMode = DriveKit::TransferMode{std::nullopt, std::nullopt, std::string("SATA 6 Gb/s"), std::nullopt, std::nullopt};
    sata.lifeLeft = 97;
    sata.dataErrors = 0;
    sata.score = 20;
    // The gap of 97 - 20 = 77 is put down to other problems in one step. As with a USB drive, an
    // error count of 0 gets no line of its own.
    EXPECT_EQ(ReadoutText::steps(sata), (std::vector<Step>{{"Life left", "97"}, {"Other problems the drive reports", "\u221277"}}));
    EXPECT_EQ(ReadoutText::formula(sata), "Starts from the life the drive has left, can't be higher than its spare capacity, "
                                          "and drops for problems the drive reports.");
    // Without a SATA link it is read as the NVMe rules read it.
    sata.transferMode.reset();
    // The same readings and score now end in a cap, which shows that the link alone decided
    // between the two explanations.
    EXPECT_EQ(ReadoutText::steps(sata).back(), (Step{"Spare at the drive's critical level", "capped at 20"}));
}

// Findings that change the score are applied one after the other to a running value, and those
// that set a tier follow with the tier's word in place of points.
TEST(ScoreBreakdown, StepsOfHistoryFindings)
{
    // Rule, tier, points and held are what the steps depend on here; the text between tier and
    // points stays empty.
    const auto finding = [](Rule rule, std::optional<Tier> tier = std::nullopt, std::optional<std::int64_t> points = std::nullopt,
                            bool held = false) { return HistoryFinding{rule, tier, "", points, held}; };
    struct Case {
        const char* what;
        std::optional<std::int64_t> score;
        std::vector<HistoryFinding> findings;
        std::vector<Step> steps;
    };
    // Rising errors cap the score at 50 and a rising error log takes 5, so order matters: 52 - 5 =
    // 47 is already under the cap, which then changes nothing. A deduction stops at 0, so a score
    // of 3 loses 3, and the step names the points really lost. In the tier case the forecast is
    // first in the list but last in the steps.
    const Case cases[] = {
        {"errors rising caps a score of 72", 72, {finding(Rule::errorsRising)}, {{"Data errors rising", "capped at 50"}}},
        {"and leaves 40 alone", 40, {finding(Rule::errorsRising)}, {{"Data errors rising", "no change"}}},
        {"error log rising takes 5, down to 0", 3, {finding(Rule::errorLogRising)}, {{"Error log entries rising", "\u22123"}}},
        {"one after the other", 52, {finding(Rule::errorLogRising), finding(Rule::errorsRising)},
         {{"Error log entries rising", "\u22125"}, {"Data errors rising", "no change"}}},
        {"without a score nothing changes", std::nullopt, {finding(Rule::errorsRising), finding(Rule::errorLogRising)},
         {{"Data errors rising", "no change"}, {"Error log entries rising", "no change"}}},
        {"tier findings come after, with their tier's word", 80,
         {finding(Rule::shortForecast, Tier::watch), finding(Rule::errorLogRising)},
         {{"Error log entries rising", "\u22125"}, {"Forecast under 3 years", "Watch"}}},
        {"a spare drop without points reads 10", 80, {finding(Rule::spareDrop, Tier::warning)},
         {{"Spare fell 10 points in 30 days", "Warning"}}},
        {"held this past week", 80, {finding(Rule::spareDrop, Tier::warning, 14, true)},
         {{"Spare fell 14 points in 30 days this past week", "Warning"}}},
    };
    for (const auto& c : cases) {
        auto drive = scored(Kind::thunderbolt);
        // Only the final score is set, not ownScore, and the steps count from it: 72 is capped at
        // 50.
        drive.score = c.score;
        drive.history = c.findings;
        EXPECT_EQ(ReadoutText::historySteps(drive), c.steps) << c.what;
    }
    // No history at all and a history without findings both give an empty list, so a caller need
    // not tell them apart.
    auto none = scored(Kind::thunderbolt);
    EXPECT_TRUE(ReadoutText::historySteps(none).empty());
    none.history = std::vector<HistoryFinding>{};
    EXPECT_TRUE(ReadoutText::historySteps(none).empty());
}

TEST(ScoreBreakdown, LabelsFormulaAndScore)
{
    struct Case {
        Rule rule;
        std::optional<std::int64_t> points;
        bool held;
        const char* label;
    };
    // "this past week" is added for the three rules that set a tier, and the two that change the
    // score ignore held. Points appear in the spare's label alone, grouped for the locale, with 10
    // standing in when none are given.
    const Case cases[] = {
        {Rule::shortForecast, std::nullopt, false, "Forecast under 3 years"},
        {Rule::shortForecast, std::nullopt, true, "Forecast under 3 years this past week"},
        {Rule::spareDrop, std::nullopt, false, "Spare fell 10 points in 30 days"},
        {Rule::spareDrop, 1234, true, "Spare fell 1,234 points in 30 days this past week"},
        {Rule::errorsWeekOverWeek, std::nullopt, false, "Data errors rising week over week"},
        {Rule::errorsWeekOverWeek, std::nullopt, true, "Data errors rising week over week this past week"},
        {Rule::errorsRising, std::nullopt, true, "Data errors rising"},
        {Rule::errorLogRising, std::nullopt, true, "Error log entries rising"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadoutText::historyLabel(c.rule, c.points, c.held), c.label);

    // The sentence is put together from two facts: whether the drive reports its life, which
    // decides the start, and whether it is judged as a USB drive, which decides between "problems
    // the drive reports" and "errors". The four checks go through every pairing, changing one fact
    // at a time on the same drive.
    auto drive = scored(Kind::usb);
    EXPECT_EQ(ReadoutText::formula(drive), "This drive doesn\u2019t report its life, so the score starts from 100, can't be "
                                           "higher than its spare capacity, and drops for problems the drive reports.");
    drive.lifeLeft = 50;
    EXPECT_EQ(ReadoutText::formula(drive), "Starts from the life the drive has left, can't be higher than its spare "
                                           "capacity, and drops for problems the drive reports.");
    drive.kind = Kind::thunderbolt;
    EXPECT_EQ(ReadoutText::formula(drive),
              "Starts from the life the drive has left, can't be higher than its spare capacity, and drops for errors.");
    // Clearing the life again brings back the opening for an unreported life, now with the ending
    // for a drive that is not USB.
    drive.lifeLeft.reset();
    EXPECT_EQ(ReadoutText::formula(drive), "This drive doesn\u2019t report its life, so the score starts from 100, can't be "
                                           "higher than its spare capacity, and drops for errors.");

    EXPECT_EQ(ReadoutText::scoreText(drive), "0") << "a drive without a score";
    drive.score = 87;
    EXPECT_EQ(ReadoutText::scoreText(drive), "87");
    // The sign is the typographic minus, U+2212, not a hyphen, so text compared with a step's
    // amount has to use it as well.
    EXPECT_EQ(ReadoutText::pointsOff(1234), "\u22121,234");
    EXPECT_EQ(ReadoutText::dataErrorsLabel(0), "Data errors: 0");
}
