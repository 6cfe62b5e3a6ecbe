#pragma once

#include "Pelloran/rules/sharemodel/PdfTextMaps.h"
#include "Pelloran/views/share/DocLayout.h"

#include <QtCore/QSizeF>

#include <vector>

class QPaintDevice;

namespace Pelloran {

// The glyphs a document's pages draw, each with the text of the document it
// stands for: the pages are painted once more onto a device that measures as
// the PDF writer's does and draws nothing, and each run of text the painter
// hands it is shaped again as it was drawn, letter by letter, to learn which
// glyphs each letter became.
namespace PdfDrawnGlyphs {

std::vector<DrawnGlyph> of(const std::vector<DocViewPtr>& pages, QSizeF paper, const QPaintDevice& like);

} // namespace PdfDrawnGlyphs

} // namespace Pelloran
