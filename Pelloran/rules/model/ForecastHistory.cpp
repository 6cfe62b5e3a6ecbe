/*
 * Turns a drive's stored readings into the figures a life forecast needs: a daily write rate, the
 * bytes written per point of wear, and a charted history of wear. The two estimates put the
 * readings in date order through pointers, then compare two chosen end readings rather than
 * fitting a line through all of them. The chart instead groups readings by calendar day in a
 * sorted map, so it needs no sorting first. No state is kept between calls, and too little data
 * gives nothing instead of a guess.
 */
#include "Pelloran/rules/model/ForecastHistory.h"

#include "Support/Numbers.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace Pelloran {

namespace {

// The readings by date, oldest first; equal dates keep their order. Stored
// readings come in date order already, and are then taken as they are.
std::vector<const Reading*> byDate(std::span<const Reading* const> readings)
{
    // Only pointers are sorted, so the readings must outlive the result. The stable sort lets
    // input order decide which of several equally dated readings counts as first or last.
    std::vector<const Reading*> sorted(readings.begin(), readings.end());
    const auto earlier = [](const Reading* a, const Reading* b) { return a->date < b->date; };
    if (!std::is_sorted(sorted.begin(), sorted.end(), earlier)) std::stable_sort(sorted.begin(), sorted.end(), earlier);
    return sorted;
}

std::vector<const Reading*> pointersTo(const std::vector<Reading>& readings)
{
    std::vector<const Reading*> pointers;
    pointers.reserve(readings.size());
    for (const auto& reading : readings) pointers.push_back(&reading);
    return pointers;
}

// Life left of 97 gives 3 used, and 103 gives -3. Saturating keeps an extreme stored value from
// overflowing.
std::int64_t usedOf(std::int64_t lifeLeft) { return Support::Numbers::saturatingSubtract(std::int64_t{100}, lifeLeft); }

} // namespace

std::optional<ForecastHistory::WriteRate> ForecastHistory::writeRate(const std::vector<Reading>& readings)
{
    return writeRate(pointersTo(readings));
}

std::optional<ForecastHistory::WearSlope> ForecastHistory::wearSlope(const std::vector<Reading>& readings)
{
    return wearSlope(pointersTo(readings));
}

std::optional<ForecastHistory::WriteRate> ForecastHistory::writeRate(std::span<const Reading* const> readings)
{
    const Reading* first = nullptr;
    const Reading* last = nullptr;
    for (const Reading* reading : byDate(readings)) {
        // A reading without a count is passed over, so the span runs between readings that have
        // one, not between the outermost dates.
        if (!reading->writtenBytes) continue;
        if (!first) first = reading;
        last = reading;
    }
    // The counts are unsigned: a counter that fell would wrap to a huge difference in the
    // subtraction below.
    if (!first || *last->writtenBytes <= *first->writtenBytes) return std::nullopt;
    const double days = std::chrono::duration<double>(last->date - first->date).count() / 86400.0;
    // Also keeps the division below away from zero days.
    if (days < minimumDays) return std::nullopt;
    return WriteRate{days, static_cast<double>(*last->writtenBytes - *first->writtenBytes) / days};
}

std::optional<ForecastHistory::WearSlope> ForecastHistory::wearSlope(std::span<const Reading* const> readings)
{
    struct Pair {
        std::int64_t used;
        std::uint64_t written;
    };
    std::vector<Pair> pairs;
    for (const Reading* reading : byDate(readings)) {
        if (reading->lifeLeft && reading->writtenBytes) pairs.push_back({usedOf(*reading->lifeLeft), *reading->writtenBytes});
    }
    if (pairs.empty()) return std::nullopt;
    // Measured over all pairs, while the slope below uses only the changes: 3, 4, 5 passes with a
    // rise of 2 yet yields one step.
    if (Support::Numbers::saturatingSubtract(pairs.back().used, pairs.front().used) < 2) return std::nullopt;
    std::optional<Pair> firstChange;
    std::optional<Pair> lastChange;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        // A change marks the moment a point was just reached, whereas the first reading may lie
        // anywhere within its point. With used 3, 3, 4, 5, 6 the ends are 4 and 6; 10 TB written
        // at 4 and 30 TB at 6 give 10 TB per point over 2 steps.
        if (pairs[i].used == pairs[i - 1].used) continue;
        if (!firstChange) firstChange = pairs[i];
        lastChange = pairs[i];
    }
    if (!firstChange) return std::nullopt;
    // A single jump, such as 3 to 5, makes both ends the same pair and stops here, so the steps
    // below are at least 1 and the unsigned difference cannot wrap.
    if (!(firstChange->used < lastChange->used && lastChange->written > firstChange->written)) return std::nullopt;
    const std::int64_t steps = Support::Numbers::saturatingSubtract(lastChange->used, firstChange->used);
    return WearSlope{static_cast<double>(lastChange->written - firstChange->written) / static_cast<double>(steps), steps};
}

std::optional<std::vector<ForecastHistory::Point>> ForecastHistory::points(const std::vector<Reading>& readings,
                                                                           bool enabled, std::int64_t used,
                                                                           Support::Date now,
                                                                           const DriveKit::Calendar& calendar)
{
    if (!enabled) return std::nullopt;
    std::map<Support::Date, std::int64_t> highest;
    for (const auto& reading : readings) {
        if (reading.date > now || !reading.lifeLeft) continue;
        auto& entry = highest[calendar.startOfDay(reading.date)]; // a new day starts at 0
        // The starting 0 is also a floor: a day whose only reading has 103 life left counts as 0
        // used, not -3.
        entry = std::max(entry, usedOf(*reading.lifeLeft));
    }
    if (highest.size() < 2) return std::nullopt;
    std::vector<Point> result;
    result.reserve(highest.size() + 1);
    for (const auto& [day, value] : highest) result.push_back({yearFraction(day, calendar), static_cast<double>(value)});
    // Added even when today already has a point. Both then share one horizontal position, because
    // yearFraction counts whole days.
    result.push_back({yearFraction(now, calendar), static_cast<double>(used)});
    return result;
}

double ForecastHistory::yearFraction(Support::Date date, const DriveKit::Calendar& calendar)
{
    // The first day of a year is the year itself and its last day lies just
    // before the next one: 31 December never lands on the following year.
    const auto fraction = [](int year, int dayOfYear) {
        // Gregorian rule: 2000 is a leap year, 1900 is not.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        // Day 1 adds nothing; day 182 of 2023 gives 2023 + 181/365, about 2023.496.
        return static_cast<double>(year) + static_cast<double>(dayOfYear - 1) / (leap ? 366.0 : 365.0);
    };
    if (const auto yearDay = calendar.yearAndDay(date)) return fraction(yearDay->year, yearDay->dayOfYear);
    // A calendar that cannot tell: the UTC year, on its first day.
    const std::chrono::year_month_day utc{std::chrono::floor<std::chrono::days>(date)};
    return static_cast<double>(static_cast<int>(utc.year()));
}

} // namespace Pelloran
