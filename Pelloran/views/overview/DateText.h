#pragma once

#include "Pelloran/rules/benchmark/LocalTime.h"
#include "Support/IsoDate.h"

#include <string>

namespace Pelloran {

// A moment as a date with its month abbreviated and the short time of day,
// in the style's locale and zone: "Oct 7, 2026, 2:14 PM" in English. Empty
// for a zone ICU does not know.
std::string abbreviatedDateAndTime(Support::Date date, const TimeStyle& style = TimeStyle::current());

// A past reading's date as the checks card writes it, in the style's locale
// and zone: on the calendar day of `now`, the time of day in the short style
// ("14:05", "2:05 PM"); on any other day, the day of the month with the
// abbreviated month in the locale's order and form ("Mar 12", "12 Mar").
// Empty for a zone ICU does not know.
std::string readingDateText(Support::Date date, Support::Date now, const TimeStyle& style = TimeStyle::current());

} // namespace Pelloran
