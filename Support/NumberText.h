#pragma once

#include "Support/Locale.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers in a locale's own digits, signs and separators (ICU's formatter with
// its default settings).
namespace Support::NumberText {

std::string integer(std::int64_t value, const Locale& locale);
std::string integer(std::uint64_t value, const Locale& locale);
// The locale's digits and sign without grouping separators: 4096, not 4,096.
std::string ungroupedInteger(std::int64_t value, const Locale& locale);
// 42 is shown as the locale writes 42 percent; the value is never multiplied by 100.
std::string percent(std::int64_t value, const Locale& locale);
// The same with exactly `digits` fraction digits (0.3 is shown as 0.3 percent).
std::string fractionPercent(double value, int digits, const Locale& locale);
// Exactly `digits` fraction digits (negative counts as 0), rounded to the nearest, ties to even.
std::string decimal(double value, int digits, const Locale& locale);

// The value of a count as `integer` writes it in any locale ("1,234",
// "1.234", "1 234", Arabic-Indic "١٬٢٣٤") or in plain digits, with an
// optional leading "+": decimal digits of any script, a grouping mark (a
// punctuation mark or a space) only between two of them. Nothing for any
// other text, or for a value beyond 64 bits.
std::optional<std::uint64_t> countValue(std::string_view text);

} // namespace Support::NumberText
