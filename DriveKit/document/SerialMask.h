#pragma once

#include <optional>
#include <string>
#include <string_view>

// A drive's serial number as a shared document shows it: whole, or masked so
// that only its last few characters can be read.
namespace DriveKit::SerialMask {

// Four U+2022 BULLET characters.
inline constexpr std::string_view dots = "\u2022\u2022\u2022\u2022";

// Nothing for an absent serial or one of white space only. With `full`, the
// serial trimmed at both ends; otherwise the dots followed by the last k
// characters of the serial without any white space, where k is the smaller
// of half its length (rounded down) and 4.
std::optional<std::string> shown(const std::optional<std::string>& serial, bool full);

} // namespace DriveKit::SerialMask
