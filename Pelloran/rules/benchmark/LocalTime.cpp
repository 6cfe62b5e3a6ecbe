/*
 * Formats moments as local text and finds the moment of a wall-clock time, using ICU for locales,
 * zones and calendars. Each function resolves the style's zone first and converts the date to
 * ICU's milliseconds. Failures give empty text or no value, so callers need no ICU error handling.
 */
#include "Pelloran/rules/benchmark/LocalTime.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <memory>

namespace Pelloran {

namespace {

std::unique_ptr<icu::TimeZone> zoneFor(const TimeStyle& style)
{
    if (!style.zone) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*style.zone)));
    // ICU answers an unrecognised identifier with its unknown zone, which behaves like GMT, rather
    // than with null. Without this check a misspelt zone would quietly produce GMT times.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    return zone;
}

UDate toUDate(Support::Date date)
{
    // Floor rounds towards the past on both sides of 1970: half a millisecond before the epoch
    // becomes -1, where a plain cast would give 0.
    return static_cast<UDate>(std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

} // namespace

std::string shortTimeText(Support::Date date, const TimeStyle& style)
{
    const icu::Locale locale(style.locale.identifier.c_str());
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    auto zone = zoneFor(style);
    if (!format || !zone) return {};
    // The formatter takes ownership of the zone, hence the release.
    format->adoptTimeZone(zone.release());
    icu::UnicodeString text;
    format->format(toUDate(date), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string hourText(Support::Date date, const TimeStyle& style)
{
    // "j": the locale's own hour, with a day period where its clock has one.
    return skeletonText(date, "j", style);
}

std::string skeletonText(Support::Date date, std::string_view skeleton, const TimeStyle& style)
{
    const icu::Locale locale(style.locale.identifier.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return {};
    // The skeleton names only the wanted fields; the generator picks their order, separators and
    // hour cycle for the locale.
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString::fromUTF8(icu::StringPiece(skeleton.data(), static_cast<int32_t>(skeleton.size()))), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    auto zone = zoneFor(style);
    if (U_FAILURE(status) || !zone) return {};
    format.adoptTimeZone(zone.release());
    icu::UnicodeString text;
    format.format(toUDate(date), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::optional<Support::Date> wallTimeOnDay(Support::Date day, int hour, int minute, int second, const TimeStyle& style)
{
    auto zone = zoneFor(style);
    if (!zone) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(zone.release(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) return std::nullopt;
    // Where clocks jump from 02:00 to 03:00, asking for 02:30 gives 03:00. Where an hour repeats,
    // the earlier pass is taken.
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    // The day has to be set before the clock fields, which then replace its time; the other order
    // would lose them.
    calendar.setTime(toUDate(day), status);
    calendar.set(UCAL_HOUR_OF_DAY, hour);
    calendar.set(UCAL_MINUTE, minute);
    calendar.set(UCAL_SECOND, second);
    calendar.set(UCAL_MILLISECOND, 0);
    const UDate result = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // Milliseconds are multiplied by a million to become nanoseconds, so this bound, just under
    // 9,223,372,036,854, keeps the conversion from overflowing.
    constexpr double limit = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 1'000'000) - 1.0;
    // Written as a negated comparison so that NaN is refused too.
    if (!(std::fabs(result) < limit)) return std::nullopt;
    return Support::Date{std::chrono::duration_cast<Support::Date::duration>(
        std::chrono::milliseconds{static_cast<std::int64_t>(result)})};
}

} // namespace Pelloran
