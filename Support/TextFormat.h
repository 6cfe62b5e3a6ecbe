#pragma once

#include "Support/Locale.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Support {

using FormatArgument = std::variant<std::string, std::int64_t, std::uint64_t, double>;

// Fills a catalog text's placeholders: %@ (text), %lld %ld %d %lli %i (signed),
// %llu %lu %u (unsigned), %f and %.Nf (decimal), positional forms such as %1$@
// and %2$lld, and %% for a percent sign. Numbers are written in the locale's
// own digits and grouping, as a localized format does; a text argument is
// inserted as it is and is never read as a format. A placeholder without an
// argument, or one this formatter does not know, is left as written.
std::string formatText(std::string_view format, const std::vector<FormatArgument>& arguments,
                       const Locale& locale);
std::string formatText(std::string_view format, const std::vector<FormatArgument>& arguments);

} // namespace Support
