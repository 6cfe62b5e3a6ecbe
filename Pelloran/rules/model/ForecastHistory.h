#pragma once

#include "DriveKit/writes/Calendar.h"
#include "Pelloran/rules/model/Reading.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Pelloran {

// What a drive's life forecast rests on, from its stored readings: how fast
// it has been written, how many bytes it has taken to use one point of its
// rated endurance, and the points of life used over time that the forecast
// chart draws. Pure functions; readings may come in any order.
struct ForecastHistory {
    struct Point {
        double year = 0; // a fractional calendar year (yearFraction)
        double used = 0; // percent of rated endurance used
        bool operator==(const Point&) const = default;
    };

    struct WriteRate {
        double days = 0;        // the time the written counter covers
        double bytesPerDay = 0;
        bool operator==(const WriteRate&) const = default;
    };

    struct WearSlope {
        double bytesPerPercent = 0;
        std::int64_t steps = 0; // points of life used between the first and last change
        bool operator==(const WearSlope&) const = default;
    };

    // From the earliest and the latest reading with a written count: nothing
    // unless the count grew and they lie at least 14 days apart.
    static std::optional<WriteRate> writeRate(const std::vector<Reading>& readings);

    // Between the first and the last reading at which life used changed:
    // nothing unless life used rose by 2 or more over all readings, and rose
    // between those two while the written count grew.
    static std::optional<WearSlope> wearSlope(const std::vector<Reading>& readings);
    // The same two over readings held elsewhere (the drive store's list), without copying them.
    static std::optional<WriteRate> writeRate(std::span<const Reading* const> readings);
    static std::optional<WearSlope> wearSlope(std::span<const Reading* const> readings);

    // Each calendar day's highest life used (readings after `now` left out),
    // oldest first, then a point for now with `used`; nothing when disabled
    // or when fewer than two days have readings.
    static std::optional<std::vector<Point>> points(const std::vector<Reading>& readings, bool enabled,
                                                    std::int64_t used, Support::Date now,
                                                    const DriveKit::Calendar& calendar);

    // The year plus the days of the year gone before the date's day, as a
    // share of that year's days: 1 January is the year itself, 31 December
    // year + 364/365 (365/366 in a leap year), never the next year.
    static double yearFraction(Support::Date date, const DriveKit::Calendar& calendar);

    // The minimum written-counter span for a rate, in days.
    static constexpr double minimumDays = 14.0;
};

} // namespace Pelloran
