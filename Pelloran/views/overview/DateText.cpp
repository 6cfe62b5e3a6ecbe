#include "Pelloran/views/overview/DateText.h"

#include "Pelloran/rules/trends/DayText.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <memory>

namespace Pelloran {

std::string abbreviatedDateAndTime(Support::Date date, const TimeStyle& style)
{
    return DayText::abbreviatedDateAndTime(date, style);
}

std::string readingDateText(Support::Date date, Support::Date now, const TimeStyle& style)
{
    const auto dayOf = [&style](Support::Date moment) { return wallTimeOnDay(moment, 0, 0, 0, style); };
    const auto day = dayOf(date);
    if (!day) return {};
    if (day == dayOf(now)) return shortTimeText(date, style);

    std::unique_ptr<icu::TimeZone> zone(style.zone ? icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*style.zone))
                                                   : icu::TimeZone::createDefault());
    if (!zone || *zone == icu::TimeZone::getUnknown()) return {};
    const icu::Locale locale(style.locale.identifier.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("MMMd"), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    format.adoptTimeZone(zone.release());
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format.format(static_cast<UDate>(milliseconds), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace Pelloran
