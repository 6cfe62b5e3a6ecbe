#pragma once

#include "Support/IsoDate.h"
#include "Support/Locale.h"

#include <optional>
#include <string>
#include <string_view>

namespace Pelloran {

// How times of day are written: a locale and a time zone (the computer's own
// when none is named). Tests name both.
struct TimeStyle {
    Support::Locale locale = Support::Locale::current();
    std::optional<std::string> zone; // an ICU zone identifier: "Asia/Tokyo"

    static TimeStyle current() { return TimeStyle{}; }
};

// The time of day in the locale's short time style, without the date: "2:14 PM".
std::string shortTimeText(Support::Date date, const TimeStyle& style = TimeStyle::current());
// The hour alone, as the locale writes an hour on a clock face or a chart's
// axis (its skeleton "j"): "3 PM", "15 h", "15 Uhr", "15時", "٣ م". Empty for
// an unknown zone.
std::string hourText(Support::Date date, const TimeStyle& style = TimeStyle::current());
// The moment in the locale's own pattern for the fields of an ICU skeleton
// ("j" an hour, "MMMd" a day of a month). Empty for an unknown zone.
std::string skeletonText(Support::Date date, std::string_view skeleton, const TimeStyle& style = TimeStyle::current());

// The given wall-clock time on the calendar day (in the style's zone) that
// holds `day`. A time the clocks skip that day becomes the next one that
// exists; a time they pass twice, the first. Nothing for an unknown zone.
std::optional<Support::Date> wallTimeOnDay(Support::Date day, int hour, int minute, int second,
                                           const TimeStyle& style = TimeStyle::current());

} // namespace Pelloran
