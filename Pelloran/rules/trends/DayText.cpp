/*
 * Writes dates with ICU in four forms. The public functions only choose the form; one shared
 * function finds or builds the formatter for that form, locale and zone, then formats the time and
 * converts the text to UTF-8. When a formatter or zone cannot be made the text is empty, and
 * nothing is stored, so the next call tries again.
 */
#include "Pelloran/rules/trends/DayText.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <map>
#include <memory>

namespace Pelloran::DayText {

namespace {

enum class Form { weekdayDayMonth, dayMonth, date, dateAndTime };

std::unique_ptr<icu::TimeZone> zoneFor(const TimeStyle& style)
{
    if (!style.zone) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*style.zone)));
    // For a name it does not know ICU returns its "unknown" zone, which behaves like GMT, rather
    // than null. Without this test such dates would be written in GMT without notice.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    return zone;
}

std::unique_ptr<icu::DateFormat> makeFormat(Form form, const icu::Locale& locale)
{
    // ICU has ready styles for the two forms with a year. The other two need a pattern worked out
    // from the fields wanted.
    switch (form) {
    case Form::date: return std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
    case Form::dateAndTime:
        return std::unique_ptr<icu::DateFormat>(
            icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    case Form::weekdayDayMonth:
    case Form::dayMonth: break;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return nullptr;
    // A skeleton only names fields and their widths; getBestPattern puts them in the locale's
    // order and adds its punctuation.
    const icu::UnicodeString skeleton(form == Form::weekdayDayMonth ? u"EEEdMMM" : u"dMMM");
    const icu::UnicodeString pattern = generator->getBestPattern(skeleton, status);
    if (U_FAILURE(status)) return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    return format;
}

// Making a formatter costs far more than using one, and the charts write
// dates on every drawing: each thread keeps the ones it made.
std::string write(Form form, Support::Date date, const TimeStyle& style)
{
    // One cache for each thread also means no lock is needed around formatters, which must not be
    // used by two threads at once.
    thread_local std::map<std::string, std::unique_ptr<icu::DateFormat>> formats;
    // Everything that shapes a formatter must be in the key, or one style would get another's
    // text. An example is "1|en_GB|Europe/London" for dayMonth.
    const std::string key = std::to_string(static_cast<int>(form)) + '|' + style.locale.identifier + '|' +
                            style.zone.value_or(std::string());
    auto found = formats.find(key);
    if (found == formats.end()) {
        auto format = makeFormat(form, icu::Locale(style.locale.identifier.c_str()));
        auto zone = zoneFor(style);
        if (!format || !zone) return {};
        // The formatter takes ownership of the zone, hence the release.
        format->adoptTimeZone(zone.release());
        found = formats.emplace(key, std::move(format)).first;
    }
    // ICU counts milliseconds from 1970. Rounding down matters before that: half a millisecond
    // earlier becomes -1, still in 1969 in UTC, where cutting off the fraction would give 0.
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    found->second->format(static_cast<UDate>(milliseconds), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

std::string weekdayDayMonth(Support::Date date, const TimeStyle& style) { return write(Form::weekdayDayMonth, date, style); }
std::string dayMonth(Support::Date date, const TimeStyle& style) { return write(Form::dayMonth, date, style); }
std::string abbreviatedDate(Support::Date date, const TimeStyle& style) { return write(Form::date, date, style); }
std::string abbreviatedDateAndTime(Support::Date date, const TimeStyle& style) { return write(Form::dateAndTime, date, style); }

} // namespace Pelloran::DayText
