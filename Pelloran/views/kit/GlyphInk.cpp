/*
 * Joins the outline boxes of a laid-out line's glyphs into one rectangle, which starts null and
 * stays so if no glyph has an outline.
 */
#include "Pelloran/views/kit/GlyphInk.h"

#include <QtGui/QGlyphRun>
#include <QtGui/QPainterPath>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>

namespace Pelloran::GlyphInk {

QRectF ofLine(const QTextLine& line)
{
    QRectF ink;
    for (const QGlyphRun& glyphs : line.glyphRuns()) {
        const QRawFont face = glyphs.rawFont();
        const auto indexes = glyphs.glyphIndexes();
        const auto positions = glyphs.positions();
        for (qsizetype index = 0; index < indexes.size() && index < positions.size(); ++index) {
            const QRectF outline = face.pathForGlyph(indexes[index]).boundingRect();
            // Outlines are relative to each glyph's own origin, so they move to its position;
            // empty boxes, such as a space's, are passed over.
            if (!outline.isEmpty()) ink |= outline.translated(positions[index]);
        }
    }
    return ink;
}

} // namespace Pelloran::GlyphInk
