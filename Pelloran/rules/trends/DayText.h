#pragma once

#include "Pelloran/rules/benchmark/LocalTime.h"
#include "Support/IsoDate.h"

#include <string>

namespace Pelloran {

// Dates in the locale's own order and words, from ICU's patterns for the
// fields named. Empty for a zone ICU does not know.
namespace DayText {

// Abbreviated weekday, day of month and abbreviated month: "Tue, 8 Oct" in
// British English, "Tue, Oct 8" in American English.
std::string weekdayDayMonth(Support::Date date, const TimeStyle& style = TimeStyle::current());
// Day of month and abbreviated month: "8 Oct", "Oct 8".
std::string dayMonth(Support::Date date, const TimeStyle& style = TimeStyle::current());
// The abbreviated date without a time: "Oct 8, 2026".
std::string abbreviatedDate(Support::Date date, const TimeStyle& style = TimeStyle::current());
// The abbreviated date with a shortened time: "Oct 8, 2026, 2:14 PM".
std::string abbreviatedDateAndTime(Support::Date date, const TimeStyle& style = TimeStyle::current());

} // namespace DayText

} // namespace Pelloran
