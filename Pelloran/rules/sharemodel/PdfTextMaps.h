#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Pelloran {

// One glyph as a document drew it onto a page: where its origin lies (in
// points from the page's top-left corner, as a page of a PDF is drawn at 72
// dots per inch with no margins), the text of the document it stands for (a
// letter, a whole ligature's letters, or none for a glyph drawn as one part
// of letters another glyph carries), and the glyph's name in its font's own
// map: the lowest code point of the Basic Multilingual Plane that the font
// maps to it, 0 for none. That is how the PDF writer names the glyph, and
// what tells apart two glyphs drawn at one place (a Thai or Devanagari mark
// of no width at its letter's origin).
struct DrawnGlyph {
    std::size_t page = 0;
    double x = 0;
    double y = 0;
    std::u16string text;
    char16_t fontCode = 0;
};

// A PDF's text as its pages hold it. A PDF writer that reads a glyph's text
// off the font (the first code point of the font's character map that gives
// the glyph) gets it wrong wherever the shaper chose the glyph: an alternate
// form beside figures (a dash, a colon, a bracket) that no code point gives,
// a letter's joining form in Arabic that only a presentation-form code point
// gives, a Han character whose glyph a Kangxi radical shares. The glyphs the
// pages show are matched by place to the glyphs the document drew, and each
// font's map is written anew with the text its glyphs were drawn for; a glyph
// the document drew for several texts stands for the one it was drawn for
// most. A glyph is known by its place and by the code point the writer's own
// map gives it, which is the drawn glyph's `fontCode`.
namespace PdfTextMaps {

// The PDF with its fonts' maps made from what was drawn, every other byte
// kept; the PDF as it is when it cannot be read.
std::string corrected(std::string pdf, const std::vector<DrawnGlyph>& drawn);

} // namespace PdfTextMaps

} // namespace Pelloran
