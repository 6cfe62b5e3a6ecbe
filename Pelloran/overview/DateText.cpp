#include "Pelloran/overview/DateText.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <chrono>
#include <memory>

namespace Pelloran {

std::string abbreviatedDateAndTime(Support::Date date, const TimeStyle& style)
{
    std::unique_ptr<icu::TimeZone> zone(style.zone ? icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*style.zone))
                                                   : icu::TimeZone::createDefault());
    if (!zone || *zone == icu::TimeZone::getUnknown()) return {};
    const icu::Locale locale(style.locale.identifier.c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    if (!format) return {};
    format->adoptTimeZone(zone.release());
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(milliseconds), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace Pelloran
