#pragma once

#include "Pelloran/rules/catalog/LetterTracking.h"

#include <QtGui/QFont>

class QPainter;
class QPointF;
class QString;

namespace Pelloran {

enum class FontWeight { ultraLight, light, regular, medium, semibold, bold };

namespace Fonts {

// The sans family (Inter) at a size in points, which are device-independent pixels.
QFont system(double points, FontWeight weight);
// The monospaced family (JetBrains Mono) for the "monospaced design".
QFont monospaced(double points, FontWeight weight);

// Large figures such as benchmark speeds: 30 pt, ultra-light; draw it with
// drawTabular so its digits keep one width.
QFont figure();
// Small captions and headings set in upper case: 10.5 pt, medium, monospaced.
QFont mono();

// Letter tracking in points, applied after every character.
void setTracking(QFont& font, double points);

// One line of a text as it is drawn: a script the font lacks is drawn by a
// face of its own (Thai, Devanagari, Arabic), whose line may be taller than
// the font's, so a line is sized from the text, never from the font alone.
struct Line {
    double width = 0;
    double ascent = 0;
    double descent = 0;
    double height() const { return ascent + descent; }
};
Line line(const QFont& font, const QString& text);

// Width of a text whose digits are all as wide as the widest digit (tabular
// figures), with `tracking` after every character.
double tabularWidth(const QFont& font, const QString& text, double tracking = 0);
// Draws such a text from the left end of its baseline in the painter's font and pen.
void drawTabular(QPainter& painter, const QPointF& baselineStart, const QString& text, double tracking = 0);

} // namespace Fonts

} // namespace Pelloran
