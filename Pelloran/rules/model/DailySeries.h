#pragma once

#include "DriveKit/writes/Calendar.h"
#include "Pelloran/rules/model/Reading.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Pelloran {

// Bytes per calendar day worked out from a drive's hourly readings, whose
// counters only ever add up: the rise of a counter from one day to the next,
// with rules for counters that fall and for days without readings.
struct DailySeries {
    struct Day {
        Support::Date day{};     // the start of the calendar day
        std::uint64_t bytes = 0; // bytes put down to that day
        bool operator==(const Day&) const = default;
    };

    // Data written per day, from each day's highest written counter: the rise
    // between two days with readings is spread evenly over every day after
    // the first up to the second (the last taking the remainder), a falling
    // counter gives 0, and the first day is only the starting point. The last
    // `days` days, oldest first.
    static std::vector<Day> writtenPerDay(const std::vector<Reading>& readings, std::int64_t days,
                                          const DriveKit::Calendar& calendar);

    // True when the readings that carry a written count fall on three or more calendar days.
    static bool hasWrittenDays(const std::vector<Reading>& readings, const DriveKit::Calendar& calendar);

    // Swap written per day, from the internal drive's swapped-out counter:
    // each reading adds its rise since the one before (everything it counts
    // when the computer started again in between, or when the counter fell)
    // to its own day. Only days with readings appear; the first adds 0. The
    // last `days` days, oldest first.
    static std::vector<Day> swapPerDay(const std::vector<Reading>& readings, std::int64_t days,
                                       const DriveKit::Calendar& calendar);
};

} // namespace Pelloran

template <>
struct std::hash<Pelloran::DailySeries::Day> {
    std::size_t operator()(const Pelloran::DailySeries::Day& day) const noexcept;
};
