#pragma once

#include "Support/Locale.h"

#include <cstdint>
#include <string>
#include <string_view>

// Wording of byte counts and counted nouns.
namespace DriveKit::HealthText {

// The one byte-count style of the whole system: decimal units (1 KB is 1000
// bytes). Below 1000 the count is written in bytes ("0 bytes", "1 byte",
// "999 bytes"); kilobytes are whole ("13 KB"); megabytes and above carry one
// fraction digit, left out when it is zero ("412.3 GB", "2 TB"). Each figure is
// rounded half away from zero in integer arithmetic, and a figure that rounds
// up to 1000 moves to the next unit ("999,950 bytes" is "1 MB"). The largest
// unit is EB; counts above the largest signed 64-bit value are written as that value.
// Where the language writes a space between the figure and its unit, it is a
// no-break space in every language ("412.3\u00A0GB"), so no line ends
// between the two; where it writes them together ("1.2TB"), they stay so.
// In a right-to-left language the count reads as every figure with its unit
// there (Support::TextDirection::figureWithUnit): the figure first, at the right.
std::string bytes(std::uint64_t count, const Support::Locale& locale = Support::Locale::current());

// A transfer rate in bytes per second in the same style, its unit whole
// ("171 KB/s", "4.2 MB/s", French "171 Ko/s"): the count as `bytes` scales
// and rounds it, in the per-second form of that unit; below 1000 in bytes
// per second ("512 B/s"). Joined and read as a byte count is, never a byte
// count with "/s" put after it.
std::string bytesPerSecond(std::uint64_t count, const Support::Locale& locale = Support::Locale::current());

// A figure already written for the locale set into a unit's pattern of the
// same style ("bytecount.KB": "4 KB", "4 Ko"; "hourcount.h": "12,345 h",
// "12,345時間"), joined and read as a byte count is.
std::string inUnit(std::string_view unitKey, const std::string& figure,
                   const Support::Locale& locale = Support::Locale::current());
// A count of hours in the language's short unit: "12,345 h", "12,345時間".
std::string hours(std::uint64_t count, const Support::Locale& locale = Support::Locale::current());

// The unit of a transfer speed in the same style, as the running language
// writes it: "MB/s" (French "Mo/s"). Views that set the figure and its unit
// apart take the unit from here, never a fixed "MB/s".
std::string speedUnit();

// "1 error", "1,204 errors": the count in the locale, a space, and the singular
// noun only for exactly 1.
std::string count(std::uint64_t value, std::string_view singular, std::string_view plural,
                  const Support::Locale& locale = Support::Locale::current());

} // namespace DriveKit::HealthText
