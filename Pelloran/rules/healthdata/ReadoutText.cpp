/*
 * Turns a drive's readings into the short texts beside its figures and into the ordered rows that
 * explain its score. `steps` carries a running value down from the life left, or from 100, through
 * spare and errors to the score of the drive's own readings; `historySteps` starts from that same
 * score and applies the history findings, so its rows follow on from the first list. Both prefer
 * `ownScore` and fall back to `score`. Which rules explain the gap depends on whether the drive is
 * judged on ATA attributes, and `formula` makes the same choice, so its sentence and the rows must
 * be changed together. No state is kept between calls.
 */
#include "Pelloran/rules/healthdata/ReadoutText.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/TierName.h"
#include "Support/Numbers.h"
#include "Support/NumberText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>

namespace Pelloran {

namespace {

using Support::Numbers::saturatingSubtract;

// Inside the members of ReadoutText the plain name `count` finds the static member first, so they
// reach these two as `Pelloran::count`.
std::string count(std::int64_t value) { return DriveKit::LocalFormat::count(value); }
std::string count(std::uint64_t value) { return DriveKit::LocalFormat::count(value); }

// The threshold a drive gives for its spare counts only when it lies in 1…89:
// a threshold of 90 or more (Apple's SSDs say 99) would call a healthy reserve critical.
std::optional<std::int64_t> countingThreshold(std::optional<std::int64_t> threshold)
{
    // A threshold of 0 or less is dropped as well. Callers then behave as if the drive gave none:
    // 10 comes back as 10, while 0, 90 and 99 come back empty.
    if (threshold && *threshold >= 1 && *threshold <= 89) return threshold;
    return std::nullopt;
}

// A UTF-8 text one code point at a time; malformed bytes come out as negative values.
template <class Visit>
void eachCodePoint(std::string_view text, Visit visit)
{
    // ICU's macro works on unsigned bytes and 32-bit offsets, so the view is recast and its length
    // capped; bytes past the cap are not visited.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
    std::int32_t offset = 0;
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 c = 0;
        // The macro moves `offset` past the code point it read, so `start` and `offset` bound that
        // character's bytes, end exclusive. It advances on malformed input too, which keeps the
        // loop finite.
        U8_NEXT(bytes, offset, length, c);
        if (!visit(c, start, offset)) return;
    }
}

// The sign test comes first because malformed bytes arrive here as negative values, which are no
// code points to look up.
bool isDecimalDigit(UChar32 c) { return c >= 0 && u_charType(c) == U_DECIMAL_DIGIT_NUMBER; }

std::string noChange()
{
    return text("no change");
}

// The drive is judged on ATA attributes, whose rules take points off for
// many kinds of problem: a USB drive, and on Linux a SATA disk read in
// place. A Mac reads no other drive over ATA, so there every drive but a USB
// one is judged on the NVMe log.
bool judgedOnATA(const DriveSummary& drive)
{
    // Without a transfer mode, a drive that is not USB falls to the NVMe rules.
    return drive.kind == DriveSummary::Kind::usb || (drive.transferMode && drive.transferMode->hasSATA());
}

} // namespace

std::optional<std::int64_t> ReadoutText::number(std::string_view text)
{
    // `value` stays empty until the first digit, and that emptiness is the state of the scan:
    // other characters are skipped while it is empty and end the scan once it is set. "at 10%"
    // skips three characters, reads 1 and 0, and stops at the percent sign with 10.
    std::optional<std::int64_t> value;
    bool fits = true;
    eachCodePoint(text, [&](UChar32 c, std::int32_t, std::int32_t) {
        if (!isDecimalDigit(c)) return !value; // the first number ends at its first other character
        const std::int64_t digit = u_charDigitValue(c);
        const std::int64_t sofar = value.value_or(0);
        // Tested before multiplying, since signed overflow is undefined. With 922337203685477580
        // so far, a digit 7 still fits and gives the largest value; a digit 8 lowers the limit by
        // one and is refused.
        if (sofar > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            fits = false;
            return false;
        }
        value = sofar * 10 + digit;
        return true;
    });
    // After an overflow `value` still holds the leading digits, so it must not be returned as if
    // it were the whole number.
    if (!fits) return std::nullopt;
    return value;
}

ReadoutText::ValueAndUnit ReadoutText::valueAndUnit(std::string_view text)
{
    const auto split = DriveKit::LocalFormat::figureAndUnit(text);
    if (!split) return {std::string(text), {}};
    // Trimmed of white space at both ends, as a person reads the number.
    std::int32_t keepFrom = 0;
    // Moves to the end of each character that is not white space, so only the outer spaces go: " 1
    // 200 " keeps bytes 1 to 6, "1 200" with its inner space. Both marks are byte offsets on
    // character borders, so the cut never splits a character.
    std::int32_t keepTo = 0;
    bool started = false;
    eachCodePoint(split->figure, [&](UChar32 c, std::int32_t start, std::int32_t end) {
        // Malformed bytes are negative and count as content, so they are kept and not trimmed.
        if (c >= 0 && u_isUWhiteSpace(c)) return true;
        if (!started) keepFrom = start;
        started = true;
        keepTo = end;
        return true;
    });
    std::string value = started ? split->figure.substr(static_cast<std::size_t>(keepFrom), static_cast<std::size_t>(keepTo - keepFrom))
                                : std::string();
    return {std::move(value), split->unit};
}

std::optional<std::string> ReadoutText::count(InsightRow row, const std::vector<DriveSummary::Field>& log)
{
    const auto* field = DriveSummary::Field::first(std::string(insightRowRawValue(row)), log);
    if (!field) return std::nullopt;
    // The text is parsed and written anew, not passed through, so a row that holds something other
    // than a count gives nothing.
    const auto value = Support::NumberText::countValue(field->value);
    if (!value) return std::nullopt;
    return Pelloran::count(*value);
}

std::string ReadoutText::kindWord(const DriveSummary& drive)
{
    using Kind = DriveSummary::Kind;
    const Kind kind = drive.kind;
    // Asked before the kind, so a card or other drive connected internally reads "Internal drive"
    // and not the word for its kind. An internal SSD is exempt because it has its own, more exact
    // word below.
    if (kind != Kind::internalSSD && drive.connection() == DriveKit::Connection::internal) {
        return text("Internal drive");
    }
    switch (kind) {
    case Kind::internalSSD: return text("Internal SSD");
    case Kind::thunderbolt: return text("Thunderbolt drive");
    case Kind::usb: return text("USB drive");
    case Kind::sdCard: return text("SD card");
    case Kind::other: break;
    }
    return text("External drive");
}

ReadoutText::Figure ReadoutText::dataErrors(std::optional<std::uint64_t> errors)
{
    // A missing count and a count of 0 must read differently: a drive that says nothing about
    // errors is not shown as having none.
    if (!errors) return {"\u2014", text("not reported")};
    return {Pelloran::count(*errors), *errors >= 1 ? text("uncorrected errors") : text("none recorded")};
}

std::string ReadoutText::hoursNote(std::optional<std::uint64_t> hours)
{
    if (!hours || *hours < 48) return {};
    // Whole days, halves away from zero, without passing through a double.
    const std::uint64_t days = *hours / 24 + (*hours % 24 >= 12 ? 1 : 0);
    // 59 hours give 2 days and 60 hours give 3, as a remainder of 12 rounds up. The count goes in
    // twice: unsigned to choose the plural form, signed as the figure shown. Hours divided by 24
    // always fit a signed 64-bit number, so the clamp changes nothing.
    return formattedPlural("about %lld days", days, {Support::Numbers::clampToInt64(days)});
}

std::string ReadoutText::spareNote(std::optional<std::int64_t> spare, std::optional<std::int64_t> threshold)
{
    // The order of these tests decides the wording. With a threshold of 10, a spare of 8 is at the
    // drive's critical level, 15 is near it (under 10 + 10), and 20 is merely shrinking. With a
    // threshold of 5, a spare of 8 is not at the drive's level but still falls in the fixed band
    // from 0 to 9.
    if (!spare) return text("not reported");
    if (*spare >= 100) return text("reserve untouched");
    if (*spare >= 90) return text("reserve intact");
    const auto counts = countingThreshold(threshold);
    if (counts && *counts >= *spare) return text("at the drive's critical level");
    if (*spare >= 0 && *spare <= 9) return text("below critical level");
    // A counting threshold is at most 89, so adding 10 cannot overflow.
    if (counts && *spare < *counts + 10) return text("near the drive's critical level");
    return text("reserve shrinking");
}

std::optional<std::string> ReadoutText::info(std::string_view key, std::optional<std::int64_t> threshold)
{
    // Keys are compared exactly, and one that no test below matches gives nothing, which hides its
    // ⓘ button. A new cell therefore needs a branch here to have an explanation.
    if (key == "life") {
        return text("How much of the manufacturer\u2019s rated write endurance is used. Under 70% is normal. Above 90% is "
                    "worth planning for, and many SSDs keep working well past 100%.");
    }
    if (key == "lifeLeft") {
        return text("How much of the manufacturer\u2019s rated write endurance is left. Many SSDs keep working well past "
                    "the end of their rating.");
    }
    if (key == "written") return text("Everything written to this drive in its lifetime, as counted by the drive itself.");
    if (key == "temp") {
        return text("The drive\u2019s temperature now, with the highest Pelloran recorded in 30 days. Heat during heavy "
                    "work is normal and doesn\u2019t wear the drive much.");
    }
    if (key == "hours") return text("Total hours this drive has been powered on.");
    if (key == "errors") {
        return text("Errors the drive couldn\u2019t correct. Normal is 0. Any other number is a reason to check your backups.");
    }
    if (key == "spare") {
        // Uses the same range check as `spareNote`, so the explanation names a critical level only
        // where the note would honour it. A threshold of 99 gives the plain sentence below.
        if (const auto counts = countingThreshold(threshold)) {
            return formatted("Reserve blocks the drive uses to replace worn ones. 100% means the reserve is untouched. "
                             "At %@ or below, this drive counts it as critical.",
                             {DriveKit::LocalFormat::percent(*counts)});
        }
        return text("Reserve blocks the drive uses to replace worn ones. 100% means the reserve is untouched.");
    }
    if (key == "link") {
        return text("The connection the drive actually negotiated with your Mac, which sets its maximum speed.");
    }
    if (key == "ceiling") return text("Roughly the fastest this connection can carry data, after protocol overhead.");
    if (key == "readErrors") {
        return text("Reads macOS had to report as failed since the drive was connected. Normal is 0.");
    }
    if (key == "writeErrors") {
        return text("Writes macOS had to report as failed since the drive was connected. Normal is 0.");
    }
    if (key == "free") return FreeSpace::explanation();
    return std::nullopt;
}

std::int64_t ReadoutText::dataErrorPenalty(std::uint64_t errors)
{
    if (errors == 0) return 0;
    // 10 + 5 × (n − 1) reaches the cap of 40 at n = 7; the count is compared,
    // never multiplied, so no count can wrap the arithmetic.
    if (errors >= 7) return 40;
    // Only 1 to 6 get here, so the cast is exact: 3 errors take 10 + 5 × 2 = 20, and 6 take 35.
    return 10 + 5 * (static_cast<std::int64_t>(errors) - 1);
}

// The minus sign is part of the text, so callers pass the points as a positive amount.
std::string ReadoutText::pointsOff(std::int64_t points) { return formatted("\u2212%@", {Pelloran::count(points)}); }

std::string ReadoutText::dataErrorsLabel(std::uint64_t errors) { return formatted("Data errors: %@", {Pelloran::count(errors)}); }

std::string ReadoutText::scoreText(const DriveSummary& drive) { return Pelloran::count(drive.score.value_or(0)); }

std::vector<ReadoutText::Step> ReadoutText::steps(const DriveSummary& drive)
{
    std::vector<Step> out;
    // The score as explained by the rows so far. Each later row is measured against it, so a step
    // that lowers the score has to update it before the next one looks.
    std::int64_t running = 100;
    if (!drive.lifeUsed && !drive.lifeLeft) {
        out.push_back({text("Life left: not reported"), "\u2014"});
    } else {
        // Life used wins when both figures are present. Used 130 is clamped to 100 and leaves 0; a
        // life left of 80 becomes used 20 and leaves 80. The saturating subtraction keeps an
        // extreme reading from overflowing before the clamp.
        const std::int64_t used = drive.lifeUsed ? *drive.lifeUsed : saturatingSubtract(std::int64_t{100}, *drive.lifeLeft);
        running = 100 - std::clamp<std::int64_t>(used, 0, 100);
        out.push_back({text("Life left"), Pelloran::count(running)});
    }
    if (drive.spare) {
        const std::int64_t spare = *drive.spare;
        const std::string percent = DriveKit::LocalFormat::percent(spare);
        if (spare <= 99 && spare < running) {
            // The spare is a ceiling and not a deduction, so the row shows the new value: with 75
            // running and a spare of 60, it reads 60 and the score goes on from there.
            out.push_back({formatted("Spare capacity %@: the lower value counts", {percent}), Pelloran::count(spare)});
            running = spare;
        } else {
            out.push_back({formatted("Spare capacity %@", {percent}), noChange()});
        }
    }
    // The score before history findings; `historySteps` explains what they change.
    const std::optional<std::int64_t> readingsScore = drive.ownScore ? drive.ownScore : drive.score;

    if (judgedOnATA(drive)) {
        const std::uint64_t errors = drive.dataErrors.value_or(0);
        // The ATA rules are not repeated here, so whatever separates the running value from the
        // readings' score becomes one row: 90 running and a score of 65 give "−25". The error
        // count only goes into the label, as its own share of that is not known here.
        if (readingsScore && *readingsScore < running) {
            const std::string label = errors >= 1 ? formatted("Data errors (%@) and other problems the drive reports",
                                                              {Pelloran::count(errors)})
                                                  : text("Other problems the drive reports");
            out.push_back({label, pointsOff(saturatingSubtract(running, *readingsScore))});
        } else if (errors >= 1) {
            // Errors that cost no points are still listed.
            out.push_back({dataErrorsLabel(errors), noChange()});
        }
        return out;
    }

    if (drive.dataErrors) {
        const std::uint64_t errors = *drive.dataErrors;
        const std::int64_t penalty = dataErrorPenalty(errors);
        out.push_back({dataErrorsLabel(errors), errors >= 1 ? pointsOff(penalty) : noChange()});
        // This can fall below 0, for example 20 running less 40. A readings' score of 0 is then
        // not lower, and the next test ends the list without a further row.
        running = saturatingSubtract(running, penalty);
    }
    if (!readingsScore || *readingsScore >= running) return out;
    // What is still unexplained comes from the drive's own warnings or from the spare's cap. With
    // 80 running and a score of 30, a failing status shows "−50", any other status "capped at 30".
    if (drive.smartStatus == DriveKit::SMARTStatus::failing) {
        out.push_back({text("Warnings the drive raised"), pointsOff(saturatingSubtract(running, *readingsScore))});
    } else {
        out.push_back({text("Spare at the drive's critical level"), formatted("capped at %@", {Pelloran::count(*readingsScore)})});
    }
    return out;
}

std::vector<ReadoutText::Step> ReadoutText::historySteps(const DriveSummary& drive)
{
    std::vector<Step> out;
    if (!drive.history || drive.history->empty()) return out;
    using Rule = HistoryFinding::Rule;
    std::optional<std::int64_t> score = drive.ownScore ? drive.ownScore : drive.score;
    for (const auto& finding : *drive.history) {
        // Findings with a tier wait for the second loop, so the rows that act on the score stand
        // together. Within each loop the findings keep their given order.
        if (finding.tier) continue;
        std::optional<std::int64_t> next = score;
        if (score) {
            // Each rule works on the score left by the one before. From 82, rising log entries
            // give 77 ("−5") and rising errors then give 50 ("capped at 50"). The floor at 0 means
            // a score of 3 shows "−3".
            if (finding.rule == Rule::errorLogRising) next = std::max<std::int64_t>(saturatingSubtract(*score, 5), 0);
            if (finding.rule == Rule::errorsRising) next = std::min<std::int64_t>(*score, 50);
        }
        std::string value = noChange();
        // A cap on a score already at 50 or below changes nothing and reads "no change", as does
        // any finding here when the drive has no score.
        if (score && next != score) {
            value = finding.rule == Rule::errorsRising
                        ? formatted("capped at %lld", {std::int64_t{50}})
                        : "\u2212" + Pelloran::count(saturatingSubtract(*score, *next));
        }
        out.push_back({historyLabel(finding.rule, finding.points, finding.held), std::move(value)});
        score = next;
    }
    for (const auto& finding : *drive.history) {
        if (!finding.tier) continue;
        out.push_back({historyLabel(finding.rule, finding.points, finding.held), tierName(*finding.tier)});
    }
    return out;
}

std::string ReadoutText::historyLabel(HistoryFinding::Rule rule, std::optional<std::int64_t> points, bool held)
{
    using Rule = HistoryFinding::Rule;
    switch (rule) {
    case Rule::shortForecast: return held ? text("Forecast under 3 years this past week") : text("Forecast under 3 years");
    case Rule::spareDrop: {
        const std::int64_t fell = points.value_or(10);
        // A negative number cast to unsigned would become huge and pick the wrong plural form, so
        // the form is chosen from 0 at least. The text still shows `fell` itself, or 10 when the
        // finding carries no points.
        const auto n = static_cast<std::uint64_t>(std::max<std::int64_t>(fell, 0));
        return held ? formattedPlural("Spare fell %lld points in 30 days this past week", n, {fell})
                    : formattedPlural("Spare fell %lld points in 30 days", n, {fell});
    }
    case Rule::errorsWeekOverWeek:
        return held ? text("Data errors rising week over week this past week") : text("Data errors rising week over week");
    case Rule::errorsRising: return text("Data errors rising");
    case Rule::errorLogRising: return text("Error log entries rising");
    }
    return {};
}

std::string ReadoutText::formula(const DriveSummary& drive)
{
    const bool lifeReported = drive.lifeUsed || drive.lifeLeft;
    // Despite its name, this also holds for a disk read over SATA. It is the test `steps` uses to
    // choose its closing rows.
    const bool usb = judgedOnATA(drive);
    if (lifeReported) {
        return usb ? text("Starts from the life the drive has left, can't be higher than its spare capacity, and drops "
                          "for problems the drive reports.")
                   : text("Starts from the life the drive has left, can't be higher than its spare capacity, and drops "
                          "for errors.");
    }
    return usb ? text("This drive doesn\u2019t report its life, so the score starts from 100, can't be higher than its "
                      "spare capacity, and drops for problems the drive reports.")
               : text("This drive doesn\u2019t report its life, so the score starts from 100, can't be higher than its "
                      "spare capacity, and drops for errors.");
}

} // namespace Pelloran
