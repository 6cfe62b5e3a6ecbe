/*
 * Turns a scan's result and its figures into localized sentences. Times given as doubles are
 * rounded to whole numbers through one helper before they are shown, so a value no integer holds
 * reads 0. Headline and details are put together from the smaller functions. Spot counts and times
 * are written without grouping, while speeds and sector addresses go through the grouped count
 * format.
 */
#include "Pelloran/rules/scan/ScanWording.h"

#include "DriveKit/scan/StoppedReason.h"
#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/NumberText.h"
#include "Support/Numbers.h"
#include "Support/Wording.h"

#include <algorithm>

namespace Pelloran::ScanWording {

namespace {

// A figure of the engine's as a whole number; what is not a finite number
// within range reads 0 rather than reaching a cast.
std::int64_t whole(double value) { return Support::Numbers::checkedInt64(value).value_or(0); }
std::int64_t rounded(double value) { return whole(Support::Numbers::roundHalfAwayFromZero(value)); }

} // namespace

std::optional<std::string> keepsGoingText(bool inTray, bool onLauncher)
{
    if (!inTray) return std::nullopt;
    // With the Mac wording onLauncher makes no difference; with the other wording it decides
    // whether the launcher icon is mentioned.
    if (Support::Localization::wording() == Support::Wording::mac || onLauncher) {
        return text("The scan keeps going if you close the window. Its progress is in the menu bar and on the Dock icon.");
    }
    return text("The scan keeps going if you close the window. Its progress is in the tray.");
}

std::string plainNumberText(std::int64_t value)
{
    return Support::NumberText::ungroupedInteger(value, Support::Locale::current());
}

std::string durationText(double seconds)
{
    // The unit is chosen before rounding: 89.7 is still below 90 and reads "90 s", while 90 is 1.5
    // minutes and reads "2 min".
    if (seconds >= 90) return formatted("%@ min", {plainNumberText(rounded(seconds / 60))});
    return formatted("%@ s", {plainNumberText(rounded(seconds))});
}

std::string speedText(std::int64_t mbps)
{
    return formattedFigure("%@ MB/s", {DriveKit::LocalFormat::count(mbps)});
}

std::string averageText(std::int64_t mbps)
{
    return formattedFigure("average %@ MB/s", {DriveKit::LocalFormat::count(mbps)});
}

std::string clockText(double seconds)
{
    // The seconds are rounded once, before they are split into fields, so no field can show 60:
    // 59.6 becomes 60 and reads 1:00.
    const std::int64_t n = std::max<std::int64_t>(rounded(std::max(seconds, 0.0)), 0);
    // The clock's digits: two for minutes and seconds after the first field.
    const auto two = [](std::int64_t value) {
        // The padding zero is formatted like the other digits, so it comes out in the locale's own
        // digits too.
        const std::string digits = plainNumberText(value);
        return value < 10 ? plainNumberText(0) + digits : digits;
    };
    // The first field is not padded: 245 gives 245 / 60 = 4 and 245 % 60 = 5, which reads 4:05.
    // From 3600 on an hour field leads: 3723 gives 1, then 62 % 60 = 2, then 3, which reads
    // 1:02:03.
    if (n < 3600) return plainNumberText(n / 60) + ":" + two(n % 60);
    return plainNumberText(n / 3600) + ":" + two(n / 60 % 60) + ":" + two(n % 60);
}

std::string estimateText(double minutes)
{
    // As with durations, the unit is chosen first: 89 reads "about 89 min", while 90 is 1.5 hours
    // and reads "about 2 h". An estimate of 0.2 minutes rounds to 0 and is raised to 1.
    if (minutes >= 90) return formatted("about %@ h", {plainNumberText(rounded(minutes / 60))});
    return formatted("about %@ min", {plainNumberText(std::max<std::int64_t>(rounded(minutes), 1))});
}

std::string modeTitle(DriveKit::SurfaceScan::Mode mode)
{
    return mode == DriveKit::SurfaceScan::Mode::quick ? text("Quick scan") : text("Full scan");
}

std::string headline(const DriveKit::SurfaceScan::Result& result)
{
    if (result.mode == DriveKit::SurfaceScan::Mode::full) {
        return formatted("Full scan: read %@ in %@.", {DriveKit::HealthText::bytes(result.bytesRead), durationText(result.seconds)});
    }
    // This count only selects the plural form. It is unsigned, so a negative number is raised to 0
    // first; cast directly it would turn into a huge one.
    const auto spots = static_cast<std::uint64_t>(std::max<std::int64_t>(result.readsDone, 0));
    // The count of spots is a plain number, like the milliseconds of the details: "2048 spots".
    return formattedPlural("Quick scan: read %@ spots across the drive in %@.", spots,
                           {plainNumberText(result.readsDone), durationText(result.seconds)});
}

std::int64_t slowestMilliseconds(const DriveKit::SurfaceScan::Result& result) { return rounded(result.slowestMs); }

std::string unreadableSentence(std::uint64_t firstBlock, const DriveKit::SurfaceScan::Result& result)
{
    return formattedPlural("%lld couldn't be read, the first at sector %@.",
                           static_cast<std::uint64_t>(std::max<std::int64_t>(result.unreadableCount(), 0)),
                           {result.unreadableCount(), DriveKit::LocalFormat::count(firstBlock)});
}

std::string unreadableCountSentence(const DriveKit::SurfaceScan::Result& result)
{
    const auto count = result.unreadableCount();
    return formattedPlural("%lld couldn't be read.", static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0)), {count});
}

// Builds the text in steps, each passing the sentences so far as the first argument of the next
// format, so that a translation can place the parts. A result with nothing unreadable, no slow
// reads and a slowest read of 7.64 ms gives "Nothing unreadable. Slowest read 8 ms."
std::string details(const DriveKit::SurfaceScan::Result& result)
{
    // The first part rests on the count: failed reads counted without an
    // address kept are still reads that failed, never "nothing unreadable".
    std::string sentences;
    if (result.unreadableCount() < 1) sentences = text("Nothing unreadable.");
    else if (result.unreadable.empty()) sentences = unreadableCountSentence(result);
    else sentences = unreadableSentence(result.unreadable.front(), result);
    const std::string slowest = plainNumberText(slowestMilliseconds(result));
    if (result.slowReads < 1) {
        sentences = formatted("%@ Slowest read %@ ms.", {sentences, slowest});
    } else {
        // This branch has at least one slow read, so the cast to unsigned never meets a negative
        // count.
        sentences = formattedPlural("%@ %lld slow reads, the slowest %@ ms.", static_cast<std::uint64_t>(result.slowReads),
                                    {sentences, result.slowReads, slowest});
    }
    if (const auto reason = DriveKit::SurfaceScan::stoppedReason(result)) sentences = formatted("%@ Stopped early: %@", {sentences, *reason});
    return sentences;
}

} // namespace Pelloran::ScanWording
