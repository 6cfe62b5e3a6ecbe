/*
 * Turns a drive's stored readings into display strings, deriving each from its arguments without
 * keeping any state. Two functions lean on the order of the vector: the start date is read from
 * its front and the table rows from its back, so unsorted readings would give wrong answers there,
 * while the search for the highest temperature works in any order.
 */
#include "Pelloran/rules/trends/HistoryFacts.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/TierName.h"

#include <algorithm>

namespace Pelloran::HistoryFacts {

std::string recordingSince(const std::vector<Reading>& rows, const TimeStyle& style)
{
    if (rows.empty()) return text("Today");
    return DayText::abbreviatedDate(rows.front().date, style);
}

std::string readingCount(std::size_t count) { return DriveKit::LocalFormat::count(static_cast<std::uint64_t>(count)); }

std::string hottest(const std::vector<Reading>& rows, std::optional<std::int64_t> currentTemperature)
{
    std::optional<std::int64_t> highest;
    for (const Reading& reading : rows) {
        // value_or seeds the maximum with the first temperature found, so readings of -5 and -2
        // give -2 and not 0.
        if (reading.temperatureC) highest = std::max(highest.value_or(*reading.temperatureC), *reading.temperatureC);
    }
    // Used only when no reading had a temperature: 40 recorded and 45 now still gives 40.
    if (!highest) highest = currentTemperature;
    return highest ? DriveKit::LocalFormat::celsius(*highest) : std::string(missing);
}

std::vector<Reading> latestRows(const std::vector<Reading>& rows)
{
    const std::size_t shown = std::min(rows.size(), tableLength);
    // The clamped count keeps the end iterator inside the vector: 3 rows give those 3, reversed.
    return std::vector<Reading>(rows.rbegin(), rows.rbegin() + static_cast<std::ptrdiff_t>(shown));
}

RowTexts rowTexts(const Reading& reading, const TimeStyle& style)
{
    RowTexts texts;
    texts.date = DayText::abbreviatedDateAndTime(reading.date, style);
    texts.status = tierName(tierFromRawValue(reading.tier).value_or(Tier::limited));
    texts.lifeLeft = reading.lifeLeft ? DriveKit::LocalFormat::percent(*reading.lifeLeft) : std::string(missing);
    texts.temperature = reading.temperatureC ? DriveKit::LocalFormat::celsius(*reading.temperatureC) : std::string(missing);
    return texts;
}

} // namespace Pelloran::HistoryFacts
