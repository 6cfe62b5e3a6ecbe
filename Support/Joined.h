#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Support {

// The items one after the other with the separator between each two: a plain
// join for log lines, paths and process lines, not a sentence (a list a
// person reads in their language goes through ListText).
inline std::string joined(const std::vector<std::string>& items, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += separator;
        text += items[i];
    }
    return text;
}

} // namespace Support
