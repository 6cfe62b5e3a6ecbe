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
// The monospaced family (JetBrains Mono) for the "monospaced design"; in a
// language whose script no monospaced face draws (Arabic, Hindi, Thai, Korean) the
// sans family, whose space does not open gaps between its words.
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

// Whether the font's own family draws every letter and digit of the text,
// with no other face stepping in for a script it lacks.
bool coversText(const QFont& font, const QString& text);
// Whether the text holds both letters or digits the font's family draws and
// ones another face draws for it.
bool mixesFaces(const QFont& font, const QString& text);
// A light font for a text that holds letters the sans family lacks: those are
// drawn by the script's own face, which comes in regular and bold alone, so
// the whole text takes the regular weight and its figures and letters read as
// one weight ("0バイト", "2026年12月15日"). Any other text keeps the font.
QFont oneWeight(const QFont& font, const QString& text);

// Width of a text whose digits are all as wide as the widest digit (tabular
// figures), with `tracking` after every character, in the text's one weight.
double tabularWidth(const QFont& font, const QString& text, double tracking = 0);
// Draws such a text from the left end of its baseline in the painter's font
// (in the text's one weight) and pen. It reads as Mirror::drawn has it: a
// figure with its unit in a right-to-left layout with the unit at its left.
void drawTabular(QPainter& painter, const QPointF& baselineStart, const QString& text, double tracking = 0);

// The font a one-line caption is drawn in where it must keep to a width (a
// figure's label in its cell, the caption under the benchmark dial between
// the scale's end labels): the font itself when the text fits, else set
// smaller in quarter points, its letter spacing in proportion, until it
// does. A caption gives way in its size, never in its words.
QFont fittedTo(const QFont& font, const QString& text, double width);

} // namespace Fonts

} // namespace Pelloran
