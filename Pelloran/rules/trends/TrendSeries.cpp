#include "Pelloran/rules/trends/TrendSeries.h"

#include "Support/Numbers.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace Pelloran {

namespace {

void keepHigher(std::optional<std::int64_t>& field, std::int64_t value)
{
    field = field ? std::max(*field, value) : value;
}

void keepLower(std::optional<std::int64_t>& field, std::int64_t value)
{
    field = field ? std::min(*field, value) : value;
}

} // namespace

void TrendSeries::fold(Day& day, const Reading& reading)
{
    day.read = true;
    if (reading.temperatureC) {
        keepHigher(day.tempHigh, *reading.temperatureC);
        keepLower(day.tempLow, *reading.temperatureC);
    }
    if (reading.score) keepLower(day.score, *reading.score);
    // "limited" or a text that names no status leaves the day's status as it is.
    if (const auto tier = tierFromRawValue(reading.tier); tier && *tier != Tier::limited) {
        if (!day.tier || severityRank(*tier) > severityRank(*day.tier)) day.tier = *tier;
    }
    if (reading.lifeLeft) {
        const std::int64_t used = Support::Numbers::saturatingSubtract(std::int64_t{100}, *reading.lifeLeft);
        day.lifeUsed = std::max({day.lifeUsed.value_or(0), used, std::int64_t{0}});
    }
    if (reading.spare) keepLower(day.spare, *reading.spare);
}

TrendSeries::TrendSeries(const std::vector<Reading>& readings, std::int64_t keepDays, Support::Date now,
                         const DriveKit::Calendar& calendar)
{
    const Support::Date today = calendar.startOfDay(now);
    const std::int64_t kept = std::clamp<std::int64_t>(keepDays, 1, INT_MAX);
    const Support::Date windowStart = calendar.addingDays(today, static_cast<int>(1 - kept)).value_or(today);

    // The readings inside the window, both ends included.
    std::vector<const Reading*> taken;
    taken.reserve(readings.size());
    std::optional<Support::Date> earliest;
    for (const Reading& reading : readings) {
        if (reading.date < windowStart || reading.date > now) continue;
        taken.push_back(&reading);
        if (!earliest || reading.date < *earliest) earliest = reading.date;
    }
    if (!earliest) return;

    // One day at a time from the earliest reading's day up to today, each
    // day starting where the calendar starts it (after a skipped midnight the
    // next day still starts at its own midnight). A calendar that cannot add
    // a day, or answers with a day that does not move forward, ends the
    // series there, and readings after that day have no day to go to.
    Support::Date start = calendar.startOfDay(*earliest);
    Support::Date end = Support::Date::max(); // where the last day ends; open when it is today
    while (true) {
        Day day;
        day.date = start;
        days.push_back(day);
        std::optional<Support::Date> following = calendar.addingDays(start, 1);
        if (following) following = calendar.startOfDay(*following);
        if (!following || *following <= start) {
            if (start < today) end = start + std::chrono::hours(24);
            break;
        }
        if (*following > today) break;
        start = *following;
    }

    // A reading belongs to the last day that starts at or before it: the
    // same day as the start of its calendar day, found without asking the
    // calendar once per reading.
    for (const Reading* reading : taken) {
        if (reading->date >= end) continue;
        const auto after = std::upper_bound(days.begin(), days.end(), reading->date,
                                            [](Support::Date date, const Day& day) { return date < day.date; });
        if (after == days.begin()) continue;
        fold(*(after - 1), *reading);
    }
}

std::size_t TrendSeries::readDayCount() const
{
    return static_cast<std::size_t>(std::count_if(days.begin(), days.end(), [](const Day& day) { return day.read; }));
}

std::optional<TrendSeries::Hottest> TrendSeries::hottestOfLast30(const std::vector<Day>& days)
{
    std::optional<Hottest> best;
    const std::size_t from = days.size() > 30 ? days.size() - 30 : 0;
    for (std::size_t index = from; index < days.size(); ++index) {
        const auto& high = days[index].tempHigh;
        if (!high) continue;
        if (!best || *high >= best->temperature) best = Hottest{index, *high};
    }
    return best;
}

std::vector<TrendSeries::TierChange> TrendSeries::tierChanges(const std::vector<Day>& days)
{
    std::vector<TierChange> changes;
    std::optional<Tier> last;
    for (std::size_t index = 0; index < days.size(); ++index) {
        const auto& tier = days[index].tier;
        if (!tier) continue;
        if (last && *last != *tier) changes.push_back({index, *last, *tier});
        last = tier;
    }
    return changes;
}

} // namespace Pelloran
