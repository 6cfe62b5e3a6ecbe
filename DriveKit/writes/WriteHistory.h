#pragma once

#include "DriveKit/writes/Calendar.h"
#include "DriveKit/writes/WriteInterval.h"
#include "DriveKit/writes/WriteOwner.h"
#include "Support/IsoDate.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace DriveKit {

// The bytes each owner wrote over time: recent intervals in 10-minute slots,
// slots older than 48 hours folded into calendar days, and days before the
// kept number of days dropped. Byte sums wrap at 2^64. A plain value without
// locks; its owner serialises calls.
class WriteHistory {
public:
    // One slot or day: its start and its bytes by owner key. Keys are turned
    // back into owners only when totals are made, so a key that names no owner
    // stays in its bucket.
    struct Bucket {
        Support::Date start;
        std::map<std::string, std::uint64_t> bytes;

        bool operator==(const Bucket&) const = default;
    };

    static constexpr int slotMinutes = 10;
    static constexpr std::chrono::seconds slotLength{slotMinutes * 60};
    // A slot is folded into its day once its start is this long ago.
    static constexpr std::chrono::seconds slotsFor{172'800};

    WriteHistory() = default;
    // Keeps both lists, each sorted ascending by start (equal starts keep their order).
    WriteHistory(std::vector<Bucket> slots, std::vector<Bucket> days);

    const std::vector<Bucket>& slots() const { return slots_; }
    const std::vector<Bucket>& days() const { return days_; }

    // The start of the 10-minute slot that holds the date: the 10-minute marks
    // of the calendar's own hours (so also in zones whose offset is not a whole
    // hour); the date itself when the calendar cannot tell its hour.
    static Support::Date slotStart(Support::Date date, const Calendar& calendar);

    // Adds an interval's bytes to the slot of its end (the newer sample); an
    // interval without bytes creates no slot, an owner without bytes no key.
    void add(const WriteInterval& interval, const Calendar& calendar);

    // Folds slots that started 48 hours or more before `now` into their days,
    // then drops days and slots that start before the cutoff (the start of
    // today moved back by `keepDays` days; the distant past when the calendar
    // cannot move it). Returns whether the day buckets changed, that is whether
    // a slot was folded or a day dropped; dropping slots alone is no change.
    bool compact(Support::Date now, int keepDays, const Calendar& calendar);

    // Bytes by owner over every day and slot that starts at or after `since`;
    // keys that name no owner are skipped, owners without entries are absent.
    std::map<WriteOwner, std::uint64_t> totals(Support::Date since) const;

    // One owner's bytes per slot from the slot of `from` up to `to`, from the
    // slots alone, 0 where no slot exists: 144 values for a 24-hour day, one
    // per actual slot on a day the clocks change (138 or 150). Empty when
    // `from` is not earlier than `to`.
    std::vector<std::uint64_t> series(const WriteOwner& owner, Support::Date from, Support::Date to,
                                      const Calendar& calendar) const;

    bool operator==(const WriteHistory&) const = default;

private:
    std::vector<Bucket> slots_;
    std::vector<Bucket> days_;
};

} // namespace DriveKit
