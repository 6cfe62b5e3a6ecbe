#pragma once

#include "Pelloran/benchmark/LocalTime.h"
#include "Support/IsoDate.h"

#include <string>

namespace Pelloran {

// A moment as a date with its month abbreviated and the short time of day,
// in the style's locale and zone: "Oct 7, 2026, 2:14 PM" in English. Empty
// for a zone ICU does not know.
std::string abbreviatedDateAndTime(Support::Date date, const TimeStyle& style = TimeStyle::current());

} // namespace Pelloran
