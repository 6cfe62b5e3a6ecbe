#pragma once

#include "Pelloran/rules/sharemodel/PdfFile.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Pelloran {

// Where a page's content shows each glyph of its fonts: the font (its
// object), the glyph's two-byte code and the glyph's origin in the page's
// user space. Read as Qt's PDF writer shows text: one glyph per string,
// each placed with its own move; a string of several glyphs gives its first
// glyph alone, for the widths that place the others are not read. Glyphs
// inside marked content that stands for other text (Qt's doubled strokes of a
// synthesized bold face) are not listed.
struct PdfGlyphPlacement {
    std::int64_t font = 0;
    std::uint16_t code = 0;
    double x = 0;
    double y = 0;
};

namespace PdfGlyphPlacements {

// The glyphs of one page object, in the order its content shows them.
std::vector<PdfGlyphPlacement> ofPage(const PdfFile& file, std::int64_t page);
// The glyphs of a content with its resources' font names already looked up.
std::vector<PdfGlyphPlacement> ofContent(std::string_view content, const std::map<std::string, std::int64_t>& fonts);

} // namespace PdfGlyphPlacements

} // namespace Pelloran
