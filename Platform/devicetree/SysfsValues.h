#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Reading and decoding the small attribute files of sysfs. Every reader gives
// nothing for a file that is missing, unreadable, too large or not in the
// expected form: a fact that cannot be read is absent, never guessed.
namespace SysfsValues {

// The file's bytes, or nothing when it cannot be read or holds more than `maxBytes`.
std::optional<std::string> readFile(const std::filesystem::path& file, std::size_t maxBytes = 4096);
// The file's text with white space at both ends removed.
std::optional<std::string> readText(const std::filesystem::path& file);

// "512\n" → 512. Only decimal digits (after trimming), no sign, no overflow.
std::optional<std::uint64_t> decimal(std::string_view text);
// A small attribute file holding one decimal number; nothing when it cannot be read or is not one.
std::optional<std::uint64_t> readDecimal(const std::filesystem::path& file);
// "174c" or "0x1af4" → the number. Only hexadecimal digits, at most 16.
std::optional<std::uint64_t> hexadecimal(std::string_view text);
// A PCIe link speed as sysfs writes it ("8.0 GT/s PCIe", "2.5 GT/s", "16 GT/s")
// → the PCIe standard's speed code (2.5 → 1, 5 → 2, 8 → 3, 16 → 4, 32 → 5,
// 64 → 6). Nothing for "Unknown" and rates the standard does not define.
std::optional<int> pcieSpeedCode(std::string_view text);
// A USB device's speed attribute in Mb/s ("480", "5000", "1.5") → bits per second.
std::optional<std::int64_t> usbBitsPerSecond(std::string_view text);

// The names in a folder (no "." or ".."), sorted; empty when it cannot be read.
std::vector<std::string> folderNames(const std::filesystem::path& folder);

// The path with every link resolved; nothing when it does not lead anywhere.
std::optional<std::filesystem::path> resolved(const std::filesystem::path& path);

// "ata3" is numbered after "ata": the prefix, then one or more decimal digits only.
bool isNumbered(std::string_view name, std::string_view prefix);

} // namespace SysfsValues

} // namespace Platform
