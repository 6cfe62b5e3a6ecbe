#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

namespace Pelloran {

// Whether a language, given as a code or a locale identifier ("ar", "ar_EG",
// "th-TH", "fa_IR.UTF-8"), is one of the language codes listed.
template <typename Codes>
bool languageIsAmong(std::string_view language, const Codes& codes)
{
    const std::string_view code = language.substr(0, language.find_first_of("_-@."));
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

} // namespace Pelloran
