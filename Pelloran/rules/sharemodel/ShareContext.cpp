/*
 * Collects what shared documents say about one drive beyond its summary, and reduces it to short
 * facts. make() picks the drive's own readings and stores the time of making in `generated`, which
 * maxTemperature() needs in order to place its window. HistorySummary condenses readings into a
 * count, a start date, a span and an amount written, then words them. The ShareFigures functions
 * work from the drive summary, preferring typed values in most figures and falling back to the
 * text of its rows.
 */
#include "Pelloran/rules/sharemodel/ShareContext.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/sharemodel/ShareDates.h"
#include "Support/NumberText.h"
#include "Support/Numbers.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace Pelloran {

namespace {

constexpr auto thirtyDays = std::chrono::seconds(2'592'000);
constexpr auto oneDay = std::chrono::seconds(86'400);

std::string bytesText(std::uint64_t bytes)
{
    // Counts above the signed 64-bit maximum are held at that maximum before they are formatted.
    return DriveKit::HealthText::bytes(std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max()));
}

std::optional<std::string> indicatorValue(const DriveSummary& drive, const std::string& key)
{
    const auto* found = DriveInsight::Indicator::first(key, drive.insight.indicators);
    if (!found) return std::nullopt;
    return found->value;
}

std::optional<std::string> rowValue(const std::vector<DriveSummary::Field>& rows, const std::string& key)
{
    const auto* found = DriveSummary::Field::first(key, rows);
    if (!found) return std::nullopt;
    return found->value;
}

} // namespace

// Leaves fullSerial at its default of false, so a caller that wants the whole serial shown has to
// set it afterwards.
ShareContext ShareContext::make(const DriveSummary& drive, const std::vector<Reading>& allReadings,
                                std::optional<Support::Date> lastRefresh, std::optional<SavedBenchmark> benchmark,
                                std::optional<SavedScan> scan, Support::Date now)
{
    ShareContext context;
    // macOS hands out BSD names as disks attach, so the same name can later belong to another
    // drive. Readings stored under such an id can't be tied to this one and are not taken.
    if (drive.id != drive.bsdName) {
        for (const Reading& reading : allReadings) {
            if (reading.driveID == drive.id) context.readings.push_back(reading);
        }
    }
    context.lastRefresh = lastRefresh;
    context.benchmark = std::move(benchmark);
    context.scan = std::move(scan);
    context.generated = now;
    context.version = AppVersion::current();
    return context;
}

// Compares every reading instead of taking the last one, so the result doesn't depend on the order
// of the list.
std::optional<Support::Date> ShareContext::lastCheck() const
{
    std::optional<Support::Date> newest;
    for (const Reading& reading : readings) {
        if (!newest || reading.date > *newest) newest = reading.date;
    }
    if (newest && lastRefresh) return std::max(*newest, *lastRefresh);
    // At this point at most one of the two dates exists, so this returns that one, or none.
    return newest ? newest : lastRefresh;
}

// Starts from the drive's current temperature and lets only hotter readings replace it. With 41
// now, 55 ten days before `generated` and 60 thirty-one days before, the result is 55. A reading
// exactly thirty days old still counts.
std::optional<std::int64_t> ShareContext::maxTemperature(const DriveSummary& drive) const
{
    const Support::Date start = generated - thirtyDays;
    std::optional<std::int64_t> highest = drive.temperatureC;
    for (const Reading& reading : readings) {
        if (reading.date < start || !reading.temperatureC) continue;
        if (!highest || *reading.temperatureC > *highest) highest = reading.temperatureC;
    }
    return highest;
}

ShareContext ShareContext::forDrive(const DriveSummary& drive) const
{
    ShareContext copy = *this;
    if (drive.id == drive.bsdName) copy.readings.clear();
    return copy;
}

// Sorts pointers, so no reading is copied; they are used only while the constructor runs. The
// stable sort keeps readings with equal dates in their given order, which settles which of them is
// first or last.
HistorySummary::HistorySummary(const std::vector<Reading>& readings, Support::Date now)
{
    std::vector<const Reading*> sorted;
    sorted.reserve(readings.size());
    for (const Reading& reading : readings) sorted.push_back(&reading);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Reading* a, const Reading* b) { return a->date < b->date; });
    count = static_cast<std::int64_t>(sorted.size());
    if (!sorted.empty()) since = sorted.front()->date;
    std::optional<std::uint64_t> first;
    std::optional<std::uint64_t> last;
    int known = 0;
    for (const Reading* reading : sorted) {
        // Readings without a written figure still count towards `count`, but are passed over when
        // the amount written is worked out.
        if (!reading->writtenBytes) continue;
        if (!first) first = reading->writtenBytes;
        last = reading->writtenBytes;
        ++known;
    }
    // Only the two ends are compared: 500, 300, 800 gives 300. One known figure gives no
    // difference, and an end below the start gives none either, since the unsigned subtraction
    // would wrap to a huge number.
    if (known >= 2 && *last >= *first) writtenBytes = *last - *first;
    // Below one full day the span stays unset, and sentence() then uses the wording without it.
    if (since && now - *since >= oneDay) span = ShareDates::spanText(*since, now);
}

std::string HistorySummary::sentence() const
{
    if (!since || count < 1) {
        return text("Pelloran has no stored readings of this drive yet. It records one at most every hour while it runs.");
    }
    const std::string date = ShareDates::longDate(*since);
    std::vector<std::string> sentences;
    if (span) {
        sentences.push_back(formattedPlural("Pelloran has watched this drive since %@ (%@), with %lld readings recorded at most hourly.",
                                            static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0)), {date, *span, count}));
    } else {
        sentences.push_back(
            formattedPlural("Pelloran has watched this drive since %@, with %lld readings recorded at most hourly.",
                            static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0)), {date, count}));
    }
    // Tests for presence, so a known amount of 0 bytes is still stated.
    if (writtenBytes) sentences.push_back(formatted("%@ was written to it in that time.", {bytesText(*writtenBytes)}));
    return DriveKit::LocalFormat::sentences(sentences);
}

namespace ShareFigures {

// Tries the spare indicator, then the reserved space indicator, and uses the drive's own spare
// field only when neither row exists. A row that lacks its figure therefore still wins over that
// field.
std::optional<std::string> spareText(const DriveSummary& drive)
{
    const auto* found = DriveInsight::Indicator::first("Available spare", drive.insight.indicators);
    if (!found) found = DriveInsight::Indicator::first("Available reserved space", drive.insight.indicators);
    if (found) {
        // The figure is the row's own percent (its bar), written as the
        // language writes a percent; the value after it words the threshold
        // in the language's own way and is left out. A row without its figure
        // is shown as it reads.
        if (found->health) return DriveKit::LocalFormat::percent(*found->health);
        return found->value;
    }
    if (drive.spare) return DriveKit::LocalFormat::percent(*drive.spare);
    return std::nullopt;
}

// Walks the text one code point at a time and keeps in `end` the byte position just after the last
// accepted character. In "1,234 hours" the digits and comma bring `end` to 5, and the blank before
// "h" stops the loop. The length is capped because ICU's offsets are 32-bit.
std::string hoursText(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
    std::int32_t offset = 0;
    std::int32_t end = 0;
    UChar32 previous = -1;
    while (offset < length) {
        const std::int32_t at = offset;
        UChar32 character = 0;
        U8_NEXT(bytes, offset, length, character);
        // A negative character is how U8_NEXT reports ill-formed UTF-8, which ends the number too.
        if (character < 0 || u_isalpha(character) || character == '(') break;
        if (u_isblank(character) || u_isUWhiteSpace(character)) {
            // A blank groups digits only with a digit on each side.
            std::int32_t peek = offset;
            UChar32 next = -1;
            // Looks ahead through a separate offset, so the main loop still visits the next
            // character itself. In "12 345 h" the first blank lies between 2 and 3 and is kept;
            // the second has no digit after it and ends the number.
            if (peek < length) U8_NEXT(bytes, peek, length, next);
            if (previous < 0 || !u_isdigit(previous) || next < 0 || !u_isdigit(next)) break;
        }
        previous = character;
        end = offset;
        (void)at;
    }
    if (end == 0) return text;
    return DriveKit::HealthText::inUnit("hourcount.h", text.substr(0, static_cast<std::size_t>(end)));
}

// Gathers the figures in a fixed order and leaves out those without a value. The maximum
// temperature is passed in because it comes from the stored readings, not from the summary.
std::vector<Figure> keyFigures(const DriveSummary& drive, std::optional<std::int64_t> maxTemperature)
{
    using DriveKit::LocalFormat::count;
    using DriveKit::LocalFormat::percent;
    std::vector<Figure> figures;
    const auto add = [&figures](const char* label, std::optional<std::string> value) {
        if (value) figures.emplace_back(text(label), std::move(*value));
    };

    std::optional<std::string> life;
    // Life left comes first, then 100 minus the life used, held at 0 so that 130 used shows 0 and
    // not -30. The indicator row's text is used only when both numbers are missing.
    if (drive.lifeLeft) life = percent(*drive.lifeLeft);
    else if (!drive.lifeUsed) life = indicatorValue(drive, "Life left");
    else life = percent(std::max<std::int64_t>(100 - *drive.lifeUsed, 0));
    add("Life left", life);

    add("Data written", drive.dataWrittenBytes ? std::optional(bytesText(*drive.dataWrittenBytes))
                                                : indicatorValue(drive, "Data written"));
    std::optional<std::string> hours;
    if (drive.powerOnHours) hours = DriveKit::HealthText::hours(*drive.powerOnHours);
    else if (auto row = rowValue(drive.insight.general, "Power-on time")) hours = hoursText(*row);
    add("Power-on time", hours);
    add("Data errors", drive.dataErrors ? std::optional(Support::NumberText::ungroupedInteger(
                                              Support::Numbers::clampToInt64(*drive.dataErrors), Support::Locale::current()))
                                        : indicatorValue(drive, "Media and data integrity errors"));
    add("Spare capacity", spareText(drive));
    add("Max temperature", maxTemperature ? std::optional(DriveKit::LocalFormat::celsius(*maxTemperature)) : std::nullopt);
    auto unsafe = indicatorValue(drive, "Unsafe shutdowns");
    if (!unsafe) unsafe = rowValue(drive.healthLog, "Unsafe shutdowns");
    add("Unsafe shutdowns", unsafe);
    add("Power cycles", rowValue(drive.insight.general, "Power cycles"));

    // A limited drive gets the fallback even when some figures were found; any other drive gets it
    // only when there were none.
    if (drive.tier != Tier::limited && !figures.empty()) return figures;

    std::vector<Figure> fallback;
    fallback.emplace_back(text("Capacity"), bytesText(static_cast<std::uint64_t>(std::max<std::int64_t>(drive.capacityBytes, 0))));
    fallback.emplace_back(text("Connection"), drive.connectionLine());
    if (drive.link && drive.kind != DriveSummary::Kind::internalSSD && drive.kind != DriveSummary::Kind::sdCard) {
        fallback.emplace_back(text("Link"), *drive.link);
    }
    fallback.emplace_back("S.M.A.R.T.", DriveKit::smartStatusLabel(drive.smartStatus));
    // At most the first four health log rows are added, in the log's own order.
    for (std::size_t index = 0; index < drive.healthLog.size() && index < 4; ++index) {
        fallback.emplace_back(drive.healthLog[index].label, drive.healthLog[index].value);
    }
    return fallback;
}

} // namespace ShareFigures

} // namespace Pelloran
