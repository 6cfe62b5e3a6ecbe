#pragma once

#include "DriveKit/writes/Calendar.h"
#include "Pelloran/rules/model/Reading.h"
#include "Pelloran/rules/model/Tier.h"
#include "Support/IsoDate.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Pelloran {

// One drive's hourly readings folded into one entry per calendar day, from
// the first day of the retention window that holds a reading up to today,
// with no day left out: a day without readings stays as an empty day, so
// the History page's charts give every day the same width. A plain value,
// built anew for every drawing.
struct TrendSeries {
    struct Day {
        Support::Date date{};               // the start of the calendar day
        bool read = false;                  // at least one reading fell on the day
        std::optional<std::int64_t> tempHigh{}; // °C, the day's highest
        std::optional<std::int64_t> tempLow{};  // °C, the day's lowest
        std::optional<std::int64_t> score{};    // the day's lowest health score
        std::optional<Tier> tier{};           // the day's worst status, never limited
        std::optional<std::int64_t> lifeUsed{}; // percent, the day's highest, never below 0
        std::optional<std::int64_t> spare{};    // percent, the day's lowest

        bool operator==(const Day&) const = default;
    };

    // A day on which the drive's status differed from the last day that had one.
    struct TierChange {
        std::size_t index = 0; // into `days`: the first day of the new status
        Tier from = Tier::healthy;
        Tier to = Tier::healthy;

        bool operator==(const TierChange&) const = default;
    };

    // The day of the last 30 with the highest daily high.
    struct Hottest {
        std::size_t index = 0;
        std::int64_t temperature = 0;

        bool operator==(const Hottest&) const = default;
    };

    // Oldest first, consecutive days, the last one today; empty when the window holds no reading.
    std::vector<Day> days;

    TrendSeries() = default;
    // The readings of one drive in any order. Only readings from the start of
    // the day `keepDays` − 1 days before today (at least today) up to `now`
    // count: readings dated in the future (a clock set back) are left out.
    // Days are counted in the calendar.
    TrendSeries(const std::vector<Reading>& readings, std::int64_t keepDays, Support::Date now,
                const DriveKit::Calendar& calendar);

    // The days that hold at least one reading.
    std::size_t readDayCount() const;
    // Among the last 30 days (fewer when the series is shorter), the one with
    // the highest `tempHigh`, the latest of equal highs; none without one.
    std::optional<Hottest> hottestOfLast30() const { return hottestOfLast30(days); }
    // The status changes in day order; days without a status do not break a run.
    std::vector<TierChange> tierChanges() const { return tierChanges(days); }
    // The same over a list of days.
    static std::optional<Hottest> hottestOfLast30(const std::vector<Day>& days);
    static std::vector<TierChange> tierChanges(const std::vector<Day>& days);

    // Folds one reading into its day (every rule is a maximum or a minimum).
    static void fold(Day& day, const Reading& reading);

    bool operator==(const TrendSeries&) const = default;
};

} // namespace Pelloran
