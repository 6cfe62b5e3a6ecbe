/*
 * Writes dates and time spans through ICU, using the zone and, except in dayStamp(), the locale of
 * the given style. zoneFor() supplies the zone to both the formatters and the calendars, and each
 * of them takes ownership of it. The long forms pass through write(), while the abbreviated ones
 * are left to DayText.
 */
#include "Pelloran/rules/sharemodel/ShareDates.h"

#include "Pelloran/rules/trends/DayText.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/timezone.h>

#include <fmt/format.h>

#include <chrono>
#include <memory>

namespace Pelloran::ShareDates {

namespace {

std::unique_ptr<icu::TimeZone> zoneFor(const TimeStyle& style)
{
    if (!style.zone) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*style.zone)));
    // For an id it doesn't recognise, ICU returns its "unknown" zone, not null, so both cases are
    // checked before falling back to the default zone.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    return zone;
}

UDate milliseconds(Support::Date date)
{
    // UDate counts milliseconds. Floor rounds towards the past on both sides of the epoch, so half
    // a millisecond before it becomes -1, not 0.
    return static_cast<UDate>(std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

// Takes ownership of `format`, which the caller must not use or delete afterwards. A null one,
// ICU's sign that it couldn't create the formatter, gives an empty string.
std::string write(icu::DateFormat* format, Support::Date date, const TimeStyle& style)
{
    if (!format) return {};
    std::unique_ptr<icu::DateFormat> owned(format);
    owned->adoptTimeZone(zoneFor(style).release());
    icu::UnicodeString text;
    owned->format(milliseconds(date), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

std::string longDate(Support::Date date, const TimeStyle& style)
{
    const icu::Locale locale(style.locale.identifier.c_str());
    return write(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, locale), date, style);
}

std::string longDateShortTime(Support::Date date, const TimeStyle& style)
{
    const icu::Locale locale(style.locale.identifier.c_str());
    return write(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kLong, icu::DateFormat::kShort, locale), date,
                 style);
}

std::string abbreviatedDate(Support::Date date, const TimeStyle& style) { return DayText::abbreviatedDate(date, style); }

std::string abbreviatedDateShortTime(Support::Date date, const TimeStyle& style)
{
    return DayText::abbreviatedDateAndTime(date, style);
}

// The locale and Gregorian calendar are fixed here, so the stamp keeps one form whatever the
// user's language or calendar; only the zone follows the style.
std::string dayStamp(Support::Date date, const TimeStyle& style)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(zoneFor(style).release(), icu::Locale("en_US_POSIX@calendar=gregorian"), status));
    if (U_FAILURE(status) || !calendar) return "0000-00-00";
    calendar->setTime(milliseconds(date), status);
    const int year = calendar->get(UCAL_YEAR, status);
    // ICU numbers months from 0, so March arrives as 2 and is written as 03.
    const int month = calendar->get(UCAL_MONTH, status) + 1;
    const int day = calendar->get(UCAL_DATE, status);
    if (U_FAILURE(status)) return "0000-00-00";
    return fmt::format("{:04d}-{:02d}-{:02d}", year, month, day);
}

// Describes the span by its largest whole unit only. From 15 January 2024 to 20 March 2025 the
// Gregorian differences are 1 year, 2 months and 5 days, and only the year is shown. Asking for
// years first matters, because the later differences count what remains.
std::optional<std::string> spanText(Support::Date since, Support::Date now, const TimeStyle& style)
{
    if (now <= since) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(style.locale.identifier.c_str());
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zoneFor(style).release(), locale, status));
    if (U_FAILURE(status) || !calendar) return std::nullopt;
    calendar->setTime(milliseconds(since), status);
    const UDate end = milliseconds(now);
    // Each difference moves the calendar on by the whole units it counted.
    const int years = calendar->fieldDifference(end, UCAL_YEAR, status);
    const int months = calendar->fieldDifference(end, UCAL_MONTH, status);
    const int days = calendar->fieldDifference(end, UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::MeasureUnit* unit = nullptr;
    int amount = 0;
    if (years > 0) {
        unit = icu::MeasureUnit::createYear(status);
        amount = years;
    } else if (months > 0) {
        unit = icu::MeasureUnit::createMonth(status);
        amount = months;
    } else if (days >= 7) {
        unit = icu::MeasureUnit::createWeek(status);
        // Whole weeks only: 20 days give 2 weeks, while 6 days stay days. Less than one day leaves
        // `unit` null and yields none.
        amount = days / 7;
    } else if (days > 0) {
        unit = icu::MeasureUnit::createDay(status);
        amount = days;
    }
    if (!unit || U_FAILURE(status)) {
        delete unit;
        return std::nullopt;
    }
    icu::MeasureFormat format(locale, UMEASFMT_WIDTH_WIDE, status);
    if (U_FAILURE(status)) {
        delete unit;
        return std::nullopt;
    }
    // The measure takes ownership of `unit` here, so the exits above delete it and those below
    // must not.
    const icu::Measure measure(icu::Formattable(static_cast<std::int32_t>(amount)), unit, status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(&measure, 1, text, position, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace Pelloran::ShareDates
