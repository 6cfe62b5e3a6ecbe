/*
 * Chooses and fills in the sentences for the drive panel, its rows, the eject buttons, the menu
 * bar and the settings help. Most functions pick a whole text by a count or a flag; those with a
 * count mostly go through `countedText`, which keeps plural choice in one place. `panelTitle` and
 * `rowStatus` decide more: the first speaks for the worst drive in the list, the second falls back
 * from life to tier to error counts. Everything is worked out from the arguments, with no state
 * between calls.
 */
#include "Pelloran/rules/model/CommonWording.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/KeptText.h"
#include "Pelloran/rules/model/TierName.h"
#include "Support/NumberText.h"
#include "Support/Numbers.h"
#include "Support/PieceLine.h"

#include <algorithm>

namespace Pelloran::CommonWording {

namespace {

// A plural text chosen by `n`, which its %lld shows.
std::string countedText(std::string_view key, std::int64_t n, std::vector<Support::FormatArgument> arguments)
{
    // Cast directly, a negative `n` would become a huge unsigned number and pick the wrong plural
    // form. Only the choice of form uses the raised value; the figure shown comes from
    // `arguments`.
    return formattedPlural(key, static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)), arguments);
}

} // namespace

NamedSentence panelTitle(const std::vector<DriveSummary>& drives)
{
    // Points into `drives`, so it is valid only as long as that list.
    const DriveSummary* worst = nullptr;
    std::int64_t reporting = 0;
    for (const DriveSummary& drive : drives) {
        // A drive with limited info has no verdict to compare, so it can neither be the worst nor
        // count as healthy.
        if (drive.tier == Tier::limited) continue;
        ++reporting;
        // The strict comparison keeps the first of several equally bad drives, so the list's order
        // decides which one is named.
        if (!worst || severityRank(drive.tier) > severityRank(worst->tier)) worst = &drive;
    }
    // Also the answer for an empty list.
    if (!worst) return NamedSentence::words(text("Health info limited"));
    const auto limited = static_cast<std::int64_t>(drives.size()) - reporting;
    // Tested from the worst down. A tier ranked from Watch up to just below Failing gets the
    // milder sentence. Past these two lines every reporting drive ranks below Watch, which is what
    // allows the texts below to say healthy.
    if (severityRank(worst->tier) >= severityRank(Tier::failing)) return namedSentence("%@ needs attention now", worst->name);
    if (severityRank(worst->tier) >= severityRank(Tier::watch)) return namedSentence("%@ needs a look", worst->name);
    // With three drives, one of them limited, `reporting` is 2 and `limited` is 1: "All drives
    // healthy · 1 with limited info".
    if (reporting > 1) {
        if (limited == 0) return NamedSentence::words(text("All drives healthy"));
        return NamedSentence::words(countedText("All drives healthy \u00B7 %lld with limited info", limited, {limited}));
    }
    // Exactly one drive reports from here on, and `worst` is that drive.
    if (worst->kind == DriveSummary::Kind::internalSSD) {
        if (limited == 0) return NamedSentence::words(text("Your SSD is healthy"));
        return NamedSentence::words(countedText("Your SSD is healthy \u00B7 %lld with limited info", limited, {limited}));
    }
    if (limited == 0) return namedSentence("%@ is healthy", worst->name);
    return namedSentence(
        [limited](const std::string& name) {
            // `limited` chooses the plural form but is the second argument, because the name comes
            // first in the sentence. It is captured by value, so the function does not lean on
            // this call's locals.
            return countedText("%@ is healthy \u00B7 %lld with limited info", limited, {name, limited});
        },
        worst->name);
}

std::string panelSubtitle(std::int64_t count, const std::string& checked)
{
    // The count is passed twice: first to choose the plural form, then as the figure shown.
    return countedText("%lld drives \u00B7 checked %@", count, {count, checked});
}

std::string lifeLeft(std::int64_t percent)
{
    return formatted("%@ life left", {DriveKit::LocalFormat::percent(percent)});
}

std::string rowStatus(const DriveSummary& drive)
{
    // Life left comes first whatever the tier, so a drive with limited info that does report its
    // life still shows it.
    if (drive.lifeLeft) return lifeLeft(*drive.lifeLeft);
    if (drive.tier != Tier::limited) return tierName(drive.tier);
    // The read and write error counts the system keeps for a drive it reads little else of.
    std::optional<std::uint64_t> errors;
    // Adds up whichever of the two counts can be read: 2 read errors and no row for writes give 2.
    // `errors` stays empty when neither can be read, so the row then says only "limited info" and
    // does not claim there were no errors. The addition saturates, so huge counters cannot wrap
    // round to a small sum.
    for (const char* key : {"Read errors", "Write errors"}) {
        const DriveSummaryField* row = DriveSummaryField::first(key, drive.healthLog);
        if (!row) continue;
        if (const auto value = Support::NumberText::countValue(row->value)) {
            errors = Support::Numbers::saturatingAdd(errors.value_or(0), *value);
        }
    }
    if (!errors) return text("limited info");
    // The row is a line of pieces, made again by the one joiner with the
    // language's mark, whichever mark the translation wrote. The count phrase
    // ends it and is one value: it never breaks over two lines, whether its
    // count is a figure ("3 errors") or a word ("no errors", Arabic's "خطأ واحد").
    const auto countHeld = [](const std::string& line) {
        std::vector<std::string> pieces = Support::PieceLine::pieces(line);
        // A translation without a separator has no count phrase to hold together and is left as it
        // is.
        if (pieces.size() < 2) return line;
        pieces.back() = DriveKit::LocalFormat::unbrokenValue(pieces.back());
        return Support::PieceLine::joined(pieces);
    };
    if (*errors == 0) return countHeld(text("limited info \u00B7 no errors"));
    // The sum is unsigned and the text takes a signed number, so one too large is clamped and does
    // not turn negative.
    const std::int64_t sum = Support::Numbers::clampToInt64(*errors);
    return countHeld(countedText("limited info \u00B7 %lld errors", sum, {sum}));
}

std::string raidSetEjectHelp(const std::string& name, std::int64_t count)
{
    // Two drives read "both" and three or more show their number. Any other count, such as 0 or 1,
    // falls to the wording without a figure, so the help never states a number that makes no sense
    // for a set.
    if (count == 2) return formatted("Unmount %@ and eject both drives together", {name});
    if (count >= 3) return countedText("Unmount %@ and eject all %lld drives together", count, {name, count});
    return formatted("Unmount %@ and eject all its drives together", {name});
}

std::string raidMemberEjectHelp(const std::string& name, std::int64_t count)
{
    // Splits the counts just as `raidSetEjectHelp` does, so the two helps agree for the same set.
    if (count == 2) return formatted("Eject %@ (both drives)", {name});
    if (count >= 3) return countedText("Eject %@ (all %lld drives)", count, {name, count});
    return formatted("Eject %@ (all its drives)", {name});
}

std::string notificationScope() { return text("a drive gets worse, is safe to unplug, or is almost full"); }

std::string menuBarAccessibilityName(std::optional<std::int64_t> score, bool attention)
{
    // Tests whether there is a score, not its value: a score of 0 is still announced as health 0.
    if (!score) return attention ? text("Pelloran, a drive needs a look") : std::string("Pelloran");
    if (attention) return formatted("Pelloran, health %lld, a drive needs a look", {*score});
    return formatted("Pelloran, health %lld", {*score});
}

std::string checkEveryHelp(bool usbHandOver)
{
    // Only the longer text mentions drives that need a hand-over, so the flag must match whether
    // that setting is offered.
    if (usbHandOver) {
        return text("How often Pelloran reads your drives. A drive you plug in is read as soon as it appears. USB "
                    "drives that need a hand-over are checked as set below, never in the first two minutes after "
                    "Pelloran starts.");
    }
    return text("How often Pelloran reads your drives. A drive you plug in is read as soon as it appears.");
}

std::string readingCount(std::int64_t count) { return countedText("%lld readings", count, {count}); }

std::string openAtLoginHelp()
{
    return keptText("Pelloran starts in the menu bar when you log in, without opening its window.");
}

std::string loginApprovalHelp()
{
    return keptText("Allow Pelloran in System Settings \u2192 General \u2192 Login Items & Extensions.");
}

std::string checkUSBHelp()
{
    return keptText("When a USB drive you\u2019ve handed over before is plugged in, Pelloran checks its health. That "
                    "drive is unavailable for a few seconds. Others wait for Check health, and drives macOS reads "
                    "live never need this.");
}

std::string worseHelp()
{
    return keptText("Healthy to Watch, Watch to Warning, and so on. At most once a day for each change.");
}

std::string readsOnlyText()
{
    return keptText("Pelloran only reads the health data the drives it checks already keep. It never writes to them, "
                    "except a benchmark you start yourself, which deletes its test file. Its own small files stay in "
                    "its folder.");
}

std::string usbReadingText(bool usbHandOver)
{
    // The two texts differ in what they promise for SATA enclosures macOS does not read live: a
    // reading after a one-time hand-over, or just link, speed and error counters.
    if (usbHandOver) {
        return keptText("On macOS 27, many SATA enclosures are read live through macOS and others after a one-time "
                        "hand-over. NVMe enclosures, and USB drives on earlier macOS, show link, speed and error "
                        "counters.");
    }
    return keptText("On macOS 27, many SATA enclosures are read live through macOS. Others, NVMe enclosures and USB "
                    "drives on earlier macOS show link, speed and error counters.");
}

} // namespace Pelloran::CommonWording
