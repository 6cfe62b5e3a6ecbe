#pragma once

#include <QtCore/QRectF>

class QTextLine;

namespace Pelloran::GlyphInk {

// Where the glyphs of a laid-out line put ink, in its layout's coordinates:
// the union of the boxes of each glyph's outline, in whichever face drew it.
// A face of another script (Arabic, Thai) may reach past the line box of the
// font the line was set in, and marks above and below reach past both; what
// is cut or whole is the ink, not the face's metrics (which are rounded to
// whole pixels). Empty for a line that puts no ink down.
QRectF ofLine(const QTextLine& line);

} // namespace Pelloran::GlyphInk
