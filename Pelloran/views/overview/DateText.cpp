/*
 * Writes moments as the overview's date texts, in the locale and zone of the given style.
 */
#include "Pelloran/views/overview/DateText.h"

#include "Pelloran/rules/trends/DayText.h"

namespace Pelloran {

std::string abbreviatedDateAndTime(Support::Date date, const TimeStyle& style)
{
    return DayText::abbreviatedDateAndTime(date, style);
}

std::string readingDateText(Support::Date date, Support::Date now, const TimeStyle& style)
{
    // Midnight stands for the whole day, so equal midnights mean the same calendar day.
    const auto dayOf = [&style](Support::Date moment) { return wallTimeOnDay(moment, 0, 0, 0, style); };
    const auto day = dayOf(date);
    if (!day) return {};
    if (day == dayOf(now)) return shortTimeText(date, style);
    return skeletonText(date, "MMMd", style);
}

} // namespace Pelloran
