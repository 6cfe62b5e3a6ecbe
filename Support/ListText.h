#pragma once

#include "Support/Locale.h"

#include <string>
#include <vector>

// Lists of words joined the way a locale joins them (ICU's list formatter).
namespace Support::ListText {

// The items as a narrow "and" list: in English "a, b, c" (no "and"). Empty
// items are kept; no items give the empty text.
std::string narrowAnd(const std::vector<std::string>& items, const Locale& locale);
// The items as the locale's standard "and" list: in English "a and b", "a, b, and c".
std::string standardAnd(const std::vector<std::string>& items, const Locale& locale);

} // namespace Support::ListText
