/*
 * Passes the date and style unchanged to DayText, which produces the whole text.
 */
#include "Pelloran/overview/DateText.h"

#include "Pelloran/trends/DayText.h"

namespace Pelloran {

std::string abbreviatedDateAndTime(Support::Date date, const TimeStyle& style)
{
    return DayText::abbreviatedDateAndTime(date, style);
}

} // namespace Pelloran
