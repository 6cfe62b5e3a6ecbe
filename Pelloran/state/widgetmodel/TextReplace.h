#pragma once

#include <string>
#include <string_view>

namespace Pelloran {

// The text with every occurrence of `from` replaced by `to`, left to right,
// literally (an empty `from` changes nothing).
inline std::string replacedAll(std::string text, std::string_view from, std::string_view to)
{
    if (from.empty()) return text;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

} // namespace Pelloran
