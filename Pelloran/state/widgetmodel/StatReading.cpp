/*
 * Turns measured values and finished phrases into the large number, small unit and note of a
 * widget figure. Byte counts are phrased first and then taken apart by split(), while power-on
 * days go through fromWhole(), which already knows the integer to look for. Both routes keep the
 * original phrase in `whole`, so text() returns it unchanged instead of joining the pieces again.
 */
#include "Pelloran/state/widgetmodel/StatReading.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/FreeSpace.h"
#include "Support/Numbers.h"
#include "Support/TextDirection.h"
#include "Support/Utf8.h"

#include <unicode/uchar.h>

#include <limits>
#include <vector>

namespace Pelloran {

namespace {

bool isSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

// Spaces, line breaks, control characters and the invisible format marks
// (direction marks among them) that some locales put around numbers.
bool isTrimmed(char32_t c)
{
    if (isSpace(c)) return true;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

std::string joined(const std::vector<char32_t>& points, std::size_t from, std::size_t to)
{
    std::string text;
    for (std::size_t index = from; index < to && index < points.size(); ++index) Support::Utf8::append(text, points[index]);
    return text;
}

} // namespace

std::string StatReading::text() const
{
    if (whole) return *whole;
    // Reached only without a whole phrase, as for a reading straight from split(), which leaves
    // `whole` unset.
    if (!unit.empty()) return Support::TextDirection::figureWithUnit(number, unit, Support::Locale::current());
    return number;
}

std::string StatReading::trimmed(std::string_view text)
{
    // Works on code points, not bytes, because the marks to drop can take several bytes in UTF-8.
    // The second loop stops at `start`, so a text made only of such marks becomes empty.
    const auto points = Support::Utf8::codePoints(text);
    std::size_t start = 0;
    std::size_t end = points.size();
    while (start < end && isTrimmed(points[start])) ++start;
    while (end > start && isTrimmed(points[end - 1])) --end;
    return joined(points, start, end);
}

StatReading StatReading::bytes(std::uint64_t count, std::optional<std::string> note)
{
    // A count above the largest signed 64-bit value is shown as that value.
    const auto capped = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    std::string whole = DriveKit::HealthText::bytes(capped);
    StatReading reading = split(whole);
    reading.note = std::move(note);
    reading.whole = std::move(whole);
    return reading;
}

std::int64_t StatReading::freePercent(const FreeSpace& space)
{
    if (space.total < 1) return 0;
    // Converted to double before dividing, since integer division would give 0 for any partly used
    // space: 413 free of 1,000 gives 41.3, which rounds to 41.
    const double share = static_cast<double>(space.free) / static_cast<double>(space.total) * 100.0;
    return Support::Numbers::checkedInt64(Support::Numbers::roundHalfAwayFromZero(share)).value_or(0);
}

StatReading StatReading::freeSpace(const FreeSpace& space)
{
    const std::string note = formatted("%@ free", {DriveKit::LocalFormat::percent(freePercent(space))});
    return bytes(space.free < 0 ? 0 : static_cast<std::uint64_t>(space.free), note);
}

StatReading StatReading::fromWhole(std::string whole, const std::string& integer)
{
    StatReading reading;
    // An empty integer text would be found at position 0 and leave an empty number, so it counts
    // as not found.
    const auto at = integer.empty() ? std::string::npos : whole.find(integer);
    if (at == std::string::npos) {
        reading.number = whole;
    } else {
        reading.number = integer;
        // Cutting the integer out of a copy lets the unit stand on either side of it: "1,234 days"
        // leaves " days", trimmed to "days".
        std::string rest = whole;
        rest.erase(at, integer.size());
        reading.unit = trimmed(rest);
    }
    reading.whole = std::move(whole);
    return reading;
}

StatReading StatReading::powerOn(std::uint64_t hours)
{
    // Integer division drops a started day: 47 hours count as 1 day, and 29,616 hours as 1,234.
    const std::uint64_t days = hours / 24;
    auto reading = fromWhole(formattedPlural("widget.stat.days", days, {static_cast<std::int64_t>(days)}), DriveKit::LocalFormat::count(days));
    reading.note = DriveKit::HealthText::hours(hours);
    return reading;
}

StatReading StatReading::split(std::string_view phrase)
{
    StatReading reading;
    if (const auto figure = DriveKit::LocalFormat::figureAndUnit(phrase)) {
        reading.number = figure->figure;
        reading.unit = trimmed(figure->unit);
        return reading;
    }
    const auto points = Support::Utf8::codePoints(phrase);
    std::optional<std::size_t> lastSpace;
    for (std::size_t index = 0; index < points.size(); ++index) {
        // Each later space overwrites the earlier one, so the split falls at the last: "not yet
        // known" gives "not yet" and "known".
        if (isSpace(points[index])) lastSpace = index;
    }
    if (!lastSpace) {
        reading.number = std::string(phrase);
        return reading;
    }
    reading.number = joined(points, 0, *lastSpace);
    reading.unit = trimmed(joined(points, *lastSpace + 1, points.size()));
    return reading;
}

} // namespace Pelloran
