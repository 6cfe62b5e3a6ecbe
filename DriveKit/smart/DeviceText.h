#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Text that a drive reports (model, serial, firmware, INQUIRY fields) is raw
// bytes of unknown quality. These helpers turn such bytes into safe UTF-8:
// every invalid sequence becomes U+FFFD, never a read past the bytes given.
namespace DriveKit {

// The bytes decoded as UTF-8, each maximal invalid subsequence replaced by U+FFFD.
std::string decodeDeviceText(std::span<const std::uint8_t> bytes);

// Removes white space (tab and the space separators) from both ends.
std::string trimWhitespace(std::string_view utf8);
// Removes white space and control or format characters (NUL, line ends, …) from both ends.
std::string trimWhitespaceAndControls(std::string_view utf8);

// The bytes of the half-open range [begin, end) of `data`, decoded and trimmed
// of white space only: a trailing line feed or NUL stays. A range reaching past
// the data is cut to it.
std::string trimmedText(std::span<const std::uint8_t> data, std::size_t begin, std::size_t end);

} // namespace DriveKit
