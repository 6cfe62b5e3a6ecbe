#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/HistoryFinding.h"
#include "Pelloran/rules/model/InsightRow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// The wording of the overview's readout and of its score breakdown: the notes
// under the readout's figures, the words that name a drive's kind, the
// explanations behind the ⓘ buttons, the small numbers read out of a drive's
// health log, and the steps that explain a health score. Pure functions of
// their arguments and the current language and locale.
struct ReadoutText {
    // One row of the score breakdown: what the step is about, and its effect
    // (a number, "—", points taken off, a cap, "no change" or a tier word).
    struct Step {
        std::string label;
        std::string value;
        bool operator==(const Step&) const = default;
    };

    // A figure split for display: the number and what follows it.
    struct ValueAndUnit {
        std::string value;
        std::string unit;
        bool operator==(const ValueAndUnit&) const = default;
    };

    // A figure with the note under it.
    struct Figure {
        std::string value;
        std::string note;
        bool operator==(const Figure&) const = default;
    };

    // ---- Reading the health log.

    // The first number in a text, read as a number: its whole part, so "10%"
    // gives 10 and "1.5" gives 1 (never 15). Decimal digits of any script
    // count. Nothing without a digit, or for a whole part too long for a
    // signed 64-bit number.
    static std::optional<std::int64_t> number(std::string_view text);
    // "500.11 GB" → "500.11" and "GB", "1.2TB" → "1.2" and "TB": the figure
    // to its own end (DriveKit::LocalFormat::figureAndUnit), trimmed of white
    // space, and the unit after it as it is; without a digit, the whole text and no unit.
    static ValueAndUnit valueAndUnit(std::string_view text);
    // The value of the health log's row for the counter, written with the
    // locale's grouping ("1,234"); nothing without the row, or when its value
    // is not a count of 64 bits as a locale writes one or in plain digits
    // (Support::NumberText::countValue).
    static std::optional<std::string> count(InsightRow row, const std::vector<DriveSummary::Field>& log);

    // ---- Notes and words.

    // The kind of drive under its capacity: "Internal SSD", "USB drive", …;
    // any other drive inside the computer (DriveSummary::isInsideComputer) is
    // an "Internal drive".
    static std::string kindWord(const DriveSummary& drive);
    // The uncorrected errors: the count and "uncorrected errors" or "none
    // recorded"; "—" and "not reported" without a count.
    static Figure dataErrors(std::optional<std::uint64_t> count);
    // "about %lld days" from 48 hours on; empty below or without hours.
    static std::string hoursNote(std::optional<std::uint64_t> hours);
    // The spare's state; the threshold counts only from 1 to 89.
    static std::string spareNote(std::optional<std::int64_t> spare, std::optional<std::int64_t> threshold);
    // The explanation behind a readout cell's ⓘ, by its exact key; nothing
    // for the cells without one (capacity, file system, health data).
    static std::optional<std::string> info(std::string_view key, std::optional<std::int64_t> threshold);

    // ---- Score breakdown.

    // The steps of the drive's own readings, from its life to its score
    // before history findings. A drive judged on ATA attributes (a USB
    // drive, or a SATA disk read in place on Linux) ends with what its other
    // problems took off; any other drive with its data errors, then its own
    // warnings or its spare's cap.
    static std::vector<Step> steps(const DriveSummary& drive);
    // The steps of its history findings: first those that change the score,
    // then those that raise the tier.
    static std::vector<Step> historySteps(const DriveSummary& drive);
    // How the score is made, for drives that report their life or not, judged
    // on ATA attributes (USB drives; a Linux SATA disk) or not.
    static std::string formula(const DriveSummary& drive);
    static std::string historyLabel(HistoryFinding::Rule rule, std::optional<std::int64_t> points, bool held);
    // "−12".
    static std::string pointsOff(std::int64_t points);
    // "Data errors: 3".
    static std::string dataErrorsLabel(std::uint64_t count);
    // The points data errors take off a score: 10 for the first and 5 for each
    // further one, at most 40; none for none. Any count is safe: a count of
    // billions takes 40, the arithmetic never wraps.
    static std::int64_t dataErrorPenalty(std::uint64_t count);
    // The drive's score as the breakdown's title and total show it; 0 without one.
    static std::string scoreText(const DriveSummary& drive);
};

} // namespace Pelloran
