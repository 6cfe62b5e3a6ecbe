#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Pelloran {

// A font's ToUnicode map in a PDF file: the text each two-byte glyph code of
// the font stands for, which a reader copies or searches when it meets the
// glyph. Read from its "bfchar" and "bfrange" lists, written as "bfchar" lists.
struct ToUnicodeMap {
    std::map<std::uint16_t, std::u16string> texts; // by glyph code; a code not listed stands for no text

    static ToUnicodeMap read(std::string_view cmap);
    // The map as a CMap stream's data.
    std::string written() const;
};

} // namespace Pelloran
