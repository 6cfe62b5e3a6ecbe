#pragma once

#include "Pelloran/rules/benchmark/LocalTime.h"
#include "Support/IsoDate.h"

#include <optional>
#include <string>

// Dates as shared documents write them, in the user's locale and zone (or the style's).
namespace Pelloran::ShareDates {

// "October 9, 2026".
std::string longDate(Support::Date date, const TimeStyle& style = TimeStyle::current());
// "October 9, 2026 at 2:03 PM".
std::string longDateShortTime(Support::Date date, const TimeStyle& style = TimeStyle::current());
// "Oct 9, 2026".
std::string abbreviatedDate(Support::Date date, const TimeStyle& style = TimeStyle::current());
// "Oct 9, 2026, 2:03 PM".
std::string abbreviatedDateShortTime(Support::Date date, const TimeStyle& style = TimeStyle::current());
// "2026-10-09": the calendar day in the style's zone, for file names.
std::string dayStamp(Support::Date date, const TimeStyle& style = TimeStyle::current());
// How long from `since` to `now` in the largest whole unit of years, months,
// weeks and days, in full words ("7 months"); none when not even a day.
std::optional<std::string> spanText(Support::Date since, Support::Date now, const TimeStyle& style = TimeStyle::current());

} // namespace Pelloran::ShareDates
