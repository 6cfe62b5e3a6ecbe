#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Support {

// A point in wall-clock time, as stored in files and shown to the user.
using Date = std::chrono::system_clock::time_point;

// "2026-12-13T18:29:10Z": UTC, whole seconds (the fraction is dropped).
std::string formatIsoDate(Date date);

// Reads "YYYY-MM-DDTHH:MM:SS" followed by an optional fraction and "Z" or an
// offset "+HH:MM" / "-HH:MM". Anything else, or an impossible date, gives nothing.
std::optional<Date> parseIsoDate(std::string_view text);

// Builds a date from whole seconds since 1970 (UTC).
inline Date dateFromUnixSeconds(std::int64_t seconds)
{
    return Date{std::chrono::seconds{seconds}};
}

// The seconds from `earlier` to `later`, with their fraction; negative when `later` comes first.
inline double secondsBetween(Date later, Date earlier)
{
    return std::chrono::duration<double>(later - earlier).count();
}

inline std::int64_t unixSeconds(Date date)
{
    return std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
}

} // namespace Support
