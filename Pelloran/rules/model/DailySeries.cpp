/*
 * Turns a drive's running counters into bytes per calendar day. Both series group readings by
 * start of day in a std::map, so days come out oldest first, and end by trimming to the newest
 * ones asked for. Written data compares each day's highest count, so the order of the readings
 * doesn't matter; swap goes reading by reading and has to sort them by time first.
 */
#include "Pelloran/rules/model/DailySeries.h"

#include "Support/Hash.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <map>
#include <set>

namespace Pelloran {

namespace {

std::vector<DailySeries::Day> lastDays(std::vector<DailySeries::Day> series, std::int64_t days)
{
    // A negative count is raised to 0 before the cast, which would otherwise make it huge and keep
    // every day; 0 gives an empty list.
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(days, 0));
    if (series.size() > keep) series.erase(series.begin(), series.end() - static_cast<std::ptrdiff_t>(keep));
    return series;
}

} // namespace

std::vector<DailySeries::Day> DailySeries::writtenPerDay(const std::vector<Reading>& readings, std::int64_t days,
                                                         const DriveKit::Calendar& calendar)
{
    std::map<Support::Date, std::uint64_t> highest;
    for (const auto& reading : readings) {
        if (!reading.writtenBytes) continue;
        auto& value = highest[calendar.startOfDay(reading.date)];
        value = std::max(value, *reading.writtenBytes);
    }
    std::vector<Day> series;
    if (highest.size() < 2) return series;
    for (auto current = std::next(highest.begin()); current != highest.end(); ++current) {
        const auto& [previousDay, previousValue] = *std::prev(current);
        const auto& [day, value] = *current;
        // Unsigned subtraction would wrap when the counter falls. The next day is then measured
        // from the lower count: 100, 40, 70 on successive days give 0, then 30.
        const std::uint64_t rise = value >= previousValue ? value - previousValue : 0;
        // At least 1, even when the calendar gives no answer, so the division below never meets a
        // zero.
        const int gap = std::max(calendar.wholeDaysBetween(previousDay, day).value_or(1), 1);
        const auto count = static_cast<std::uint64_t>(gap);
        // A rise of 10 over a gap of 3 days has a share of 3 and a rest of 1: the days get 3, 3
        // and 4, which still add up to 10.
        const std::uint64_t share = rise / count;
        const std::uint64_t rest = rise - share * count;
        for (int k = 1; k < gap; ++k) {
            series.push_back({calendar.addingDays(previousDay, k).value_or(day), share});
        }
        series.push_back({day, share + rest});
    }
    return lastDays(std::move(series), days);
}

bool DailySeries::hasWrittenDays(const std::vector<Reading>& readings, const DriveKit::Calendar& calendar)
{
    std::set<Support::Date> seen;
    for (const auto& reading : readings) {
        if (!reading.writtenBytes) continue;
        seen.insert(calendar.startOfDay(reading.date));
        if (seen.size() >= 3) return true;
    }
    return false;
}

std::vector<DailySeries::Day> DailySeries::swapPerDay(const std::vector<Reading>& readings, std::int64_t days,
                                                      const DriveKit::Calendar& calendar)
{
    std::vector<const Reading*> sorted;
    sorted.reserve(readings.size());
    for (const auto& reading : readings) sorted.push_back(&reading);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Reading* a, const Reading* b) { return a->date < b->date; });

    std::map<Support::Date, std::uint64_t> totals;
    const Reading* previous = nullptr;
    for (const Reading* reading : sorted) {
        if (!reading->swapOutBytes) continue;
        const std::uint64_t count = *reading->swapOutBytes;
        // The first reading with a count keeps this 0 but still enters its day. With one boot
        // date, counts of 100, 150 and 30 add 0, 50 and 30.
        std::uint64_t rise = 0;
        if (previous) {
            const std::uint64_t before = *previous->swapOutBytes;
            const bool sameStart = previous->bootDate == reading->bootDate; // both present and equal, or both missing
            if (!sameStart || count < before) {
                rise = count; // counted from a new start, or the counter began again
            } else {
                rise = count - before;
            }
        }
        auto& total = totals[calendar.startOfDay(reading->date)];
        total = Support::Numbers::saturatingAdd(total, rise);
        // Readings without a count were skipped above, so previous->swapOutBytes holds a value
        // whenever it is dereferenced.
        previous = reading;
    }
    std::vector<Day> series;
    series.reserve(totals.size());
    for (const auto& [day, bytes] : totals) series.push_back({day, bytes});
    return lastDays(std::move(series), days);
}

} // namespace Pelloran

std::size_t std::hash<Pelloran::DailySeries::Day>::operator()(const Pelloran::DailySeries::Day& day) const noexcept
{
    return Support::hashValues(day.day.time_since_epoch().count(), day.bytes);
}
