/*
 * Answers calendar questions about instants in one time zone, using ICU. A calendar is built
 * through named, which current also uses, and its copies share one Zone with the ICU objects and
 * their mutex. Each question about a date locks that mutex, turns the date into ICU milliseconds
 * and converts back where the answer is a date. The day questions load the date into the shared
 * ICU calendar first, replacing what an earlier call left there; the hour question works from the
 * zone's offsets and transitions.
 */
#include "DriveKit/writes/Calendar.h"

#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/tztrans.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace DriveKit {

namespace {

constexpr double millisecondsPerHour = 3'600'000.0;

// Rounds down, so half a millisecond before 1970 becomes -1 and not 0.
UDate toUDate(Support::Date date)
{
    return static_cast<UDate>(std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

// The instant as a Date, or nothing outside the range a Date can hold.
std::optional<Support::Date> fromUDate(UDate milliseconds)
{
    // 9223372036854 milliseconds is the most whose nanosecond count fits in 64 bits; the limit is
    // one less.
    constexpr double limit = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 1'000'000) - 1.0;
    // The negated test also refuses NaN, for which every such comparison is false, before the cast
    // to an integer.
    if (!(std::fabs(milliseconds) < limit)) return std::nullopt;
    return Support::Date{std::chrono::duration_cast<Support::Date::duration>(
        std::chrono::milliseconds{static_cast<std::int64_t>(milliseconds)})};
}

} // namespace

struct ZonedCalendar::Zone {
    // Set before the zone is shared and not changed afterwards, so it is read without the mutex.
    std::string identifier;
    std::mutex mutex; // ICU calendars keep state between calls
    std::unique_ptr<icu::TimeZone> timeZone;
    std::unique_ptr<icu::Calendar> calendar;
};

std::optional<ZonedCalendar> ZonedCalendar::named(std::string_view zoneIdentifier)
{
    std::unique_ptr<icu::TimeZone> timeZone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(zoneIdentifier.data(), static_cast<int32_t>(zoneIdentifier.size())))));
    // ICU answers an unrecognised identifier with its unknown zone, not null, so both are tested.
    if (!timeZone || *timeZone == icu::TimeZone::getUnknown()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(*timeZone, status);
    if (U_FAILURE(status)) return std::nullopt;
    // Settles local times that a clock change skips or repeats: when clocks jump from 02:00 to
    // 03:00, 02:30 resolves to 03:00, and a time that occurs twice resolves to its earlier
    // instant.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    auto zone = std::make_shared<Zone>();
    icu::UnicodeString identifier;
    timeZone->getID(identifier);
    identifier.toUTF8String(zone->identifier);
    zone->timeZone = std::move(timeZone);
    zone->calendar = std::move(calendar);
    return ZonedCalendar(std::move(zone));
}

ZonedCalendar ZonedCalendar::current()
{
    std::unique_ptr<icu::TimeZone> timeZone(icu::TimeZone::createDefault());
    icu::UnicodeString identifier;
    if (timeZone) timeZone->getID(identifier);
    std::string text;
    identifier.toUTF8String(text);
    if (auto calendar = named(text)) return *calendar;
    return *named("Etc/UTC");
}

const std::string& ZonedCalendar::zoneIdentifier() const { return zone_->identifier; }

std::optional<Support::Date> ZonedCalendar::startOfHour(Support::Date date) const
{
    std::lock_guard lock(zone_->mutex);
    const UDate instant = toUDate(date);
    int32_t rawOffset = 0;
    int32_t daylightOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false tells ICU that the instant is UTC, not local time.
    zone_->timeZone->getOffset(instant, false, rawOffset, daylightOffset, status);
    if (U_FAILURE(status)) return std::nullopt;
    const double local = instant + rawOffset + daylightOffset;
    // Subtracts the time elapsed in the local hour. At 10:10 UTC with an offset of 5:30, local
    // time is 15:40, so 40 minutes come off and the hour starts at 09:30 UTC.
    double start = instant - (local - std::floor(local / millisecondsPerHour) * millisecondsPerHour);
    // When the clocks were set within this local hour, the hour began at the change.
    if (const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(zone_->timeZone.get())) {
        icu::TimeZoneTransition transition;
        // If clocks jump from 02:00 to 02:30, then at 02:40 the subtraction lands 30 minutes
        // before the change, and the change is used instead.
        if (basic->getPreviousTransition(instant, true, transition) && transition.getTime() > start) {
            start = transition.getTime();
        }
    }
    return fromUDate(start);
}

Support::Date ZonedCalendar::startOfDay(Support::Date date) const
{
    std::lock_guard lock(zone_->mutex);
    auto& calendar = *zone_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(toUDate(date), status);
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    const UDate start = calendar.getTime(status);
    if (U_FAILURE(status)) return date;
    return fromUDate(start).value_or(date);
}

std::optional<Support::Date> ZonedCalendar::addingDays(Support::Date date, int days) const
{
    std::lock_guard lock(zone_->mutex);
    auto& calendar = *zone_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(toUDate(date), status);
    // Moves the calendar field, not a multiple of 24 hours, so noon stays noon across a clock
    // change.
    calendar.add(UCAL_DATE, days, status);
    const UDate moved = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(moved);
}

std::optional<Calendar::YearDay> ZonedCalendar::yearAndDay(Support::Date date) const
{
    std::lock_guard lock(zone_->mutex);
    auto& calendar = *zone_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(toUDate(date), status);
    // The extended year runs on through zero without eras: 1 BC is 0.
    const int32_t year = calendar.get(UCAL_EXTENDED_YEAR, status);
    const int32_t day = calendar.get(UCAL_DAY_OF_YEAR, status);
    if (U_FAILURE(status)) return std::nullopt;
    return YearDay{year, day};
}

std::optional<int> ZonedCalendar::wholeDaysBetween(Support::Date from, Support::Date to) const
{
    std::lock_guard lock(zone_->mutex);
    auto& calendar = *zone_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    // The count starts from this time: Monday 10:00 to Wednesday 09:00 gives 1.
    calendar.setTime(toUDate(from), status);
    // fieldDifference moves the calendar towards the target and counts whole days.
    const int32_t days = calendar.fieldDifference(toUDate(to), UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return days;
}

} // namespace DriveKit
