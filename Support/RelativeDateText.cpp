/*
 * Puts the distance between two dates into the words of a locale. said() sets an ICU calendar to
 * now, takes the first unit in which the date differs from it, and has ICU's relative formatter
 * word that amount. The ICU steps have substitutes: the default zone for an unknown one, plain
 * division of the elapsed seconds for a failed calendar, and plainEnglish() for a failed
 * formatter. The two public functions differ only in the capitalization they pass.
 */
#include "Support/RelativeDateText.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdint>
#include <chrono>
#include <memory>
#include <string_view>
#include <utility>

namespace Support::RelativeDateText {

namespace {

// The units tried, largest first: each with its calendar field and the formatter's unit.
constexpr std::array<std::pair<UCalendarDateFields, URelativeDateTimeUnit>, 7> units{{
    {UCAL_YEAR, UDAT_REL_UNIT_YEAR},
    {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
    {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
    {UCAL_DATE, UDAT_REL_UNIT_DAY},
    {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
    {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
    {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
}};

UDate udate(Date date)
{
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

// The English words, for a locale or zone ICU cannot serve.
std::string plainEnglish(std::int32_t amount, URelativeDateTimeUnit unit)
{
    // Must keep the order of units, since the index found there selects the name here. -3 with the
    // hour unit gives "3 hours ago", 1 with the day unit "In 1 day".
    static constexpr std::array<const char*, 7> names{"year", "month", "week", "day", "hour", "minute", "second"};
    std::size_t index = 0;
    while (index < units.size() && units[index].second != unit) ++index;
    if (amount == 0 || index == units.size()) return "Now";
    const std::int32_t count = amount < 0 ? -amount : amount;
    std::string words = std::to_string(count) + " " + names[index] + (count == 1 ? "" : "s");
    return amount < 0 ? words + " ago" : "In " + words;
}

// Japanese writes a count against its unit ("8分前"), while the locale data
// sets a space between them ("8 分前"): that space goes, where a digit comes
// before it and a Japanese letter after it.
void joinCountsToUnits(icu::UnicodeString& words, const icu::Locale& where)
{
    if (std::string_view(where.getLanguage()) != "ja") return;
    const auto isSpace = [](UChar32 c) { return c == 0x20 || c == 0xA0 || c == 0x202F; };
    const auto isJapanese = [](UChar32 c) { return (c >= 0x3040 && c < 0x3100) || (c >= 0x4E00 && c < 0xA000); };
    // The bounds give each tested space a neighbour on both sides. After a removal the Japanese
    // letter slides into this position, so stepping past it misses no space.
    for (std::int32_t at = 1; at + 1 < words.length(); ++at) {
        if (isSpace(words.charAt(at)) && u_isdigit(words.charAt(at - 1)) && isJapanese(words.charAt(at + 1))) {
            words.remove(at, 1);
        }
    }
}

std::string said(Date date, Date now, const Locale& locale, std::optional<std::string_view> zone,
                 UDisplayContext capitalization)
{
    const icu::Locale where(locale.identifier.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZone> timeZone;
    if (zone) {
        timeZone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
            icu::StringPiece(zone->data(), static_cast<std::int32_t>(zone->size())))));
        // ICU answers an unrecognised identifier with its unknown zone, which behaves as GMT, and
        // not with null; dropping it lets the default zone take over.
        if (*timeZone == icu::TimeZone::getUnknown()) timeZone.reset();
    }
    if (!timeZone) timeZone.reset(icu::TimeZone::createDefault());
    // createInstance adopts the zone, hence the release().
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(timeZone.release(), where, status));

    // Walk from now towards the date, unit by unit; the first unit that moves is the one said.
    std::int32_t amount = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    if (calendar && U_SUCCESS(status)) {
        calendar->setTime(udate(now), status);
        for (const auto& [field, relativeUnit] : units) {
            // Negative for a date in the past. Whole elapsed units count: without a clock change,
            // 23 hours before now gives 0 days and then -23 hours, while 24 hours gives -1 day.
            // The call also moves the calendar by what it counted, which is harmless because the
            // loop ends at the first nonzero result.
            const std::int32_t difference = calendar->fieldDifference(udate(date), field, status);
            if (U_FAILURE(status)) break;
            if (difference != 0) {
                amount = difference;
                unit = relativeUnit;
                break;
            }
        }
    }
    if (!calendar || U_FAILURE(status)) {
        // No calendar: the elapsed time alone, in the largest unit of fixed length that it fills.
        const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(date - now).count();
        const std::array<std::pair<std::int64_t, URelativeDateTimeUnit>, 5> fixed{{{604800, UDAT_REL_UNIT_WEEK},
                                                                                 {86400, UDAT_REL_UNIT_DAY},
                                                                                 {3600, UDAT_REL_UNIT_HOUR},
                                                                                 {60, UDAT_REL_UNIT_MINUTE},
                                                                                 {1, UDAT_REL_UNIT_SECOND}}};
        amount = 0;
        for (const auto& [length, fixedUnit] : fixed) {
            unit = fixedUnit;
            // Division truncates towards zero: -90 seconds gives 0 for week, day and hour, then -1
            // for minute. Below one second each quotient is 0, which leaves amount 0 with the
            // second unit.
            if (seconds / length != 0) {
                amount = static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds / length, INT32_MIN, INT32_MAX));
                break;
            }
        }
        // ICU calls do nothing when handed a failed status, so the formatter needs a fresh one.
        status = U_ZERO_ERROR;
    }

    icu::RelativeDateTimeFormatter formatter(where, nullptr, UDAT_STYLE_LONG, capitalization, status);
    icu::UnicodeString words;
    if (U_SUCCESS(status)) formatter.format(static_cast<double>(amount), unit, words, status);
    if (U_FAILURE(status)) {
        std::string english = plainEnglish(amount, unit);
        if (capitalization != UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE && !english.empty()) {
            // plainEnglish() writes for the start of a sentence: "In 2 hours" becomes "in 2 hours"
            // here, while a leading digit stays as it is.
            english[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(english[0])));
        }
        return english;
    }
    joinCountsToUnits(words, where);
    std::string result;
    words.toUTF8String(result);
    return result;
}

} // namespace

std::string named(Date date, Date now, const Locale& locale, std::optional<std::string_view> zone)
{
    return said(date, now, locale, zone, UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE);
}

std::string namedInSentence(Date date, Date now, const Locale& locale, std::optional<std::string_view> zone)
{
    return said(date, now, locale, zone, UDISPCTX_CAPITALIZATION_FOR_MIDDLE_OF_SENTENCE);
}

} // namespace Support::RelativeDateText
