/*
 * Converts dates to and from ISO text in UTC. Parsing reads the date and time at fixed positions,
 * checks separators and ranges, then walks through the optional fraction and the zone. It succeeds
 * only when the whole text has been used and the result fits the clock.
 */
#include "Support/IsoDate.h"

#include <fmt/format.h>

namespace Support {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `count` digits at `position`.
std::optional<int> digits(std::string_view text, std::size_t position, std::size_t count)
{
    // Callers may ask beyond the end: the zone's digits are requested before anyone knows that
    // they are there.
    if (position + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[position + i];
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::string formatIsoDate(Date date)
{
    using namespace std::chrono;
    // Floor rounds down before 1970 too: half a second before the epoch is 1969-12-31T23:59:59Z,
    // where a cast would round up to midnight.
    const auto seconds = floor<std::chrono::seconds>(date);
    const auto day = floor<days>(seconds);
    const year_month_day ymd{day};
    const hh_mm_ss time{seconds - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count());
}

std::optional<Date> parseIsoDate(std::string_view text)
{
    using namespace std::chrono;
    // YYYY-MM-DDTHH:MM:SS is 19 characters.
    if (text.size() < 20) return std::nullopt;
    const auto yearValue = digits(text, 0, 4);
    const auto monthValue = digits(text, 5, 2);
    const auto dayValue = digits(text, 8, 2);
    const auto hourValue = digits(text, 11, 2);
    const auto minuteValue = digits(text, 14, 2);
    const auto secondValue = digits(text, 17, 2);
    if (!yearValue || !monthValue || !dayValue || !hourValue || !minuteValue || !secondValue) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    // A leap second, written as 60, is refused as well.
    if (*hourValue > 23 || *minuteValue > 59 || *secondValue > 59) return std::nullopt;
    const year_month_day ymd{year{*yearValue}, month{static_cast<unsigned>(*monthValue)},
                             day{static_cast<unsigned>(*dayValue)}};
    // Catches what the digits alone allow, such as month 13 or 30 February.
    if (!ymd.ok()) return std::nullopt;

    // The length test at the top guarantees a character at this index.
    std::size_t position = 19;
    nanoseconds fraction{0};
    if (text[position] == '.') {
        ++position;
        const std::size_t start = position;
        // Nanoseconds the next digit is worth: ".25" adds 200,000,000 and 50,000,000, which is 250
        // ms. After nine digits the scale is 0, so further digits are accepted but add nothing.
        std::int64_t scale = 100'000'000;
        while (position < text.size() && isDigit(text[position])) {
            fraction += nanoseconds{(text[position] - '0') * scale};
            scale /= 10;
            ++position;
        }
        if (position == start) return std::nullopt;
    }
    if (position >= text.size()) return std::nullopt;

    minutes offset{0};
    const char zone = text[position];
    if (zone == 'Z') {
        ++position;
    } else if (zone == '+' || zone == '-') {
        const auto offsetHours = digits(text, position + 1, 2);
        const auto offsetMinutes = digits(text, position + 4, 2);
        if (!offsetHours || !offsetMinutes || position + 3 >= text.size() || text[position + 3] != ':') {
            return std::nullopt;
        }
        if (*offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
        offset = hours{*offsetHours} + minutes{*offsetMinutes};
        if (zone == '-') offset = -offset;
        // Steps over the sign, two digits, the colon and two digits.
        position += 6;
    } else {
        return std::nullopt;
    }
    if (position != text.size()) return std::nullopt;

    const sys_days dayPoint{ymd};
    // Local time is ahead of UTC by the offset, so the offset is subtracted: 12:00+02:00 is 10:00
    // UTC.
    const auto utc = dayPoint + hours{*hourValue} + minutes{*minuteValue} + seconds{*secondValue} - offset;
    // The clock counts nanoseconds in 64 bits: dates outside about 1678–2262 cannot be held.
    constexpr auto limit = duration_cast<seconds>(system_clock::duration::max()).count() - 1;
    const auto count = utc.time_since_epoch().count();
    // Tested in whole seconds before the conversion to nanoseconds could overflow. The second
    // taken off the limit leaves room for the fraction, which is always less than one.
    if (count > limit || count < -limit) return std::nullopt;
    return time_point_cast<system_clock::duration>(utc) + duration_cast<system_clock::duration>(fraction);
}

} // namespace Support
