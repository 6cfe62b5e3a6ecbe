/*
 * Collects written bytes in 10-minute slots and folds old slots into days, with both lists kept
 * ascending by start. New intervals enter through add; compact moves bytes from slots to days
 * instead of copying them, so totals can read both lists without counting a slot twice. Slots are
 * matched by their exact start, so add and series need calendars that agree on the hours.
 */
#include "DriveKit/writes/WriteHistory.h"

#include "Support/Numbers.h"

#include <algorithm>
#include <limits>

namespace DriveKit {

namespace {

using Duration = Support::Date::duration;

// The stable order matters to compact, which keeps the first of two days with the same start. The
// ascending order is what add relies on to find its place for a new slot.
void sortByStart(std::vector<WriteHistory::Bucket>& buckets)
{
    std::stable_sort(buckets.begin(), buckets.end(),
                     [](const WriteHistory::Bucket& a, const WriteHistory::Bucket& b) { return a.start < b.start; });
}

// Byte sums of the history wrap at 2^64, as unsigned arithmetic does.
void addWrapping(std::uint64_t& sum, std::uint64_t bytes) { sum += bytes; }

// The date moved by a span, held at the ends of the range a Date can hold.
Support::Date movedBy(Support::Date date, Duration span)
{
    return Support::Date{Duration{Support::Numbers::saturatingAdd(date.time_since_epoch().count(), span.count())}};
}

} // namespace

WriteHistory::WriteHistory(std::vector<Bucket> slots, std::vector<Bucket> days)
    : slots_(std::move(slots)), days_(std::move(days))
{
    sortByStart(slots_);
    sortByStart(days_);
}

Support::Date WriteHistory::slotStart(Support::Date date, const Calendar& calendar)
{
    const auto hourStart = calendar.startOfHour(date);
    if (!hourStart) return date;
    const Duration intoHour = date - *hourStart;
    const Duration length = std::chrono::duration_cast<Duration>(slotLength);
    // For 14:37:20 the 2,240 seconds into the hour divided by 600 give 3, so the slot starts at
    // 14:30.
    auto slots = intoHour / length;
    // Division cuts toward zero: 5 minutes before the hour gives 0 with a negative rest, and the
    // step down to -1 yields the slot that holds the date.
    if (intoHour % length < Duration::zero()) --slots; // floor, should a calendar place the hour after the date
    return *hourStart + slots * length;
}

void WriteHistory::add(const WriteInterval& interval, const Calendar& calendar)
{
    // The total stops at the maximum instead of wrapping, so 0 here really means that no owner has
    // bytes.
    if (interval.total() == 0) return;
    const Support::Date slot = slotStart(interval.end, calendar);
    auto found = std::find_if(slots_.rbegin(), slots_.rend(), [&](const Bucket& bucket) { return bucket.start == slot; });
    Bucket* bucket = nullptr;
    if (found != slots_.rend()) {
        bucket = &*found;
    } else {
        const auto later = std::find_if(slots_.begin(), slots_.end(), [&](const Bucket& b) { return b.start > slot; });
        // Inserting before the first later slot keeps the list ascending even when intervals
        // arrive out of order. The pointer is taken from the insertion's result, because inserting
        // may move the list's storage.
        bucket = &*slots_.insert(later, Bucket{slot, {}});
    }
    for (const auto& [owner, bytes] : interval.byOwner) {
        if (bytes != 0) addWrapping(bucket->bytes[owner.key()], bytes);
    }
}

bool WriteHistory::compact(Support::Date now, int keepDays, const Calendar& calendar)
{
    // The smallest int has no positive counterpart, so negating it would overflow; the largest int
    // stands in for it.
    const int daysBack = keepDays == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -keepDays;
    // When the calendar gives no date, the earliest date becomes the cutoff and nothing is
    // dropped, since no start lies before it.
    const Support::Date cutoff =
        calendar.addingDays(calendar.startOfDay(now), daysBack).value_or(Support::Date::min());
    std::map<Support::Date, Bucket> dayMap;
    for (auto& day : days_) dayMap.try_emplace(day.start, std::move(day)); // the first of equal starts is used

    bool daysChanged = false;
    const Support::Date foldBefore = movedBy(now, -std::chrono::duration_cast<Duration>(slotsFor));
    std::vector<Bucket> kept;
    for (auto& slot : slots_) {
        // A slot that started exactly 48 hours ago is folded; one that started 10 minutes later
        // stays.
        if (slot.start > foldBefore) {
            kept.push_back(std::move(slot));
            continue;
        }
        const Support::Date dayStart = calendar.startOfDay(slot.start);
        // The day may already hold bytes from earlier calls, since its slots reach the age limit
        // one after another, so the slot is added to what is there.
        auto& day = dayMap.try_emplace(dayStart, Bucket{dayStart, {}}).first->second;
        for (const auto& [key, bytes] : slot.bytes) addWrapping(day.bytes[key], bytes);
        daysChanged = true;
    }
    // Runs after the folding, so a day just built from old slots also goes when it starts before
    // the cutoff.
    for (auto it = dayMap.begin(); it != dayMap.end();) {
        if (it->first < cutoff) {
            it = dayMap.erase(it);
            daysChanged = true;
        } else {
            ++it;
        }
    }
    slots_.clear();
    for (auto& slot : kept) {
        // With keepDays 0 the cutoff is the start of today, so yesterday's slots are dropped here
        // although they were too young to fold.
        if (slot.start >= cutoff) slots_.push_back(std::move(slot));
    }
    days_.clear();
    for (auto& [start, day] : dayMap) days_.push_back(std::move(day));
    return daysChanged;
}

std::map<WriteOwner, std::uint64_t> WriteHistory::totals(Support::Date since) const
{
    std::map<WriteOwner, std::uint64_t> totals;
    for (const auto* list : {&days_, &slots_}) {
        for (const auto& bucket : *list) {
            // Buckets count whole or not at all: with `since` at noon, the bucket of that day,
            // which started at midnight, is left out.
            if (bucket.start < since) continue;
            for (const auto& [key, bytes] : bucket.bytes) {
                if (auto owner = WriteOwner::fromKey(key)) addWrapping(totals[*owner], bytes);
            }
        }
    }
    return totals;
}

std::vector<std::uint64_t> WriteHistory::series(const WriteOwner& owner, Support::Date from, Support::Date to,
                                                const Calendar& calendar) const
{
    const std::string key = owner.key();
    std::map<Support::Date, std::uint64_t> bySlot;
    for (const auto& slot : slots_) {
        const auto found = slot.bytes.find(key);
        // Adding joins slots with equal starts, which the constructor lets through.
        addWrapping(bySlot[slot.start], found == slot.bytes.end() ? 0 : found->second);
    }
    std::vector<std::uint64_t> values;
    // Starts at the slot that holds `from`, so the first value may include earlier bytes. From
    // 14:37 to 15:00 gives three values, for 14:30, 14:40 and 14:50.
    Support::Date t = slotStart(from, calendar);
    // One second past the slot's length lands inside the next slot even where an hour is cut short.
    const Duration step = std::chrono::duration_cast<Duration>(slotLength + std::chrono::seconds(1));
    while (t < to) {
        const auto found = bySlot.find(t);
        values.push_back(found == bySlot.end() ? 0 : found->second);
        // Checked before the addition below, which would otherwise overflow near the last date.
        if (t > Support::Date::max() - step) break;
        // From 14:30 the step reaches 14:40:01, which is brought back to 14:40, an exact start
        // that the lookup can match.
        Support::Date next = slotStart(t + step, calendar);
        if (next <= t) next = t + step; // never stand still on a calendar that places hours oddly
        t = next;
    }
    return values;
}

} // namespace DriveKit
