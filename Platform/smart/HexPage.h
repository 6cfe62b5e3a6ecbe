#pragma once

#include "Support/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Raw device pages written as hexadecimal text, as the machine files and the
// page fixtures keep them: pairs of hex digits, any white space between pairs,
// and "#" comments to the end of a line.
namespace Platform::HexPage {

// No page the system reads is larger than this; longer text is refused.
constexpr std::size_t maxBytes = 64 * 1024;

Support::Result<std::vector<std::uint8_t>, std::string> parse(std::string_view text);
Support::Result<std::vector<std::uint8_t>, std::string> load(const std::filesystem::path& file);

} // namespace Platform::HexPage
