#pragma once

#include "DriveKit/health/LifeForecast.h"
#include "Pelloran/rules/model/HistoryFinding.h"
#include "Pelloran/rules/model/Reading.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Pelloran {

// Patterns in a drive's stored readings that no single reading shows: data
// errors or NVMe error-log entries that rose over the last 7 days, a forecast
// under 3 years, spare capacity that fell 10 points or more within 30 days,
// and data errors that rose in each of two weeks running. A condition met by
// a reading of the past 7 days but no longer by the newest is still reported,
// as held, for the rest of that week. Pure functions.
namespace HistoryRules {

inline constexpr std::int64_t lookBackSeconds = 5'184'000; // 60 days
inline constexpr std::int64_t weekSeconds = 604'800;
inline constexpr std::int64_t spareWindowSeconds = 2'592'000; // 30 days
inline constexpr double shortForecastYears = 3.0;
inline constexpr std::int64_t spareDropPoints = 10;

// The findings, in rule order (errorsRising, errorLogRising, shortForecast,
// spareDrop, errorsWeekOverWeek), at most one per rule. `readings` are the
// drive's, in any order, usually ending with one made from its summary now;
// readings dated after `now` or more than 60 days before it are ignored.
// `forecast` words the short-forecast sentence; `fromReadings` says whether
// the app made it from its own readings.
std::vector<HistoryFinding> evaluate(const std::vector<Reading>& readings, Support::Date now,
                                     const std::optional<DriveKit::LifeForecast>& forecast, bool fromReadings);
// The same over readings held elsewhere (the drive store's list), without copying them.
std::vector<HistoryFinding> evaluate(std::span<const Reading* const> readings, Support::Date now,
                                     const std::optional<DriveKit::LifeForecast>& forecast, bool fromReadings);

enum class Counter { dataErrors, errorLogEntries };

struct Rise {
    std::uint64_t then = 0;
    std::uint64_t now = 0;
    bool operator==(const Rise&) const = default;
};

// How a counter rose over the 7 days before `end`, over readings in date
// order: from a baseline (the latest point at or before end − 7 days if it is
// no older than end − 14 days, else the earliest point after end − 7 days)
// to the last point at or before `end`. Nothing unless it rose.
std::optional<Rise> rise(const std::vector<const Reading*>& sortedReadings, Counter counter, Support::Date end);

// The wording class of a forecast range.
struct Span {
    enum class Kind { yearRange, aboutYears, underAMonth, underMonths, aboutAMonth, aboutMonths, monthRange };
    Kind kind = Kind::underAMonth;
    std::int64_t low = 0;  // the one number a class shows, or a range's low end
    std::int64_t high = 0; // a range's high end
    bool operator==(const Span&) const = default;
};
Span span(double lowYears, double highYears);

// The short-forecast sentence.
std::string shortForecastMessage(bool held, const std::optional<DriveKit::LifeForecast>& forecast, bool fromReadings);

} // namespace HistoryRules

} // namespace Pelloran
