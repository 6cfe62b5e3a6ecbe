#pragma once

#include <QtCore/QPointF>
#include <QtCore/QString>

#include <string>
#include <vector>

class QFont;
class QPaintDevice;

namespace Pelloran {

// The glyphs a run of text of one direction becomes, each with the text of
// the run it stands for, for a reader who copies or searches what is drawn.
namespace GlyphTexts {

struct Glyph {
    QPointF origin;        // from the run's start on its baseline
    std::u16string text;   // empty for a glyph drawn as part of letters another glyph carries
    char16_t fontCode = 0; // the lowest code point of the Basic Multilingual Plane its font maps to it; 0 for none
};

// The run laid out alone on one line, as a painter lays out a run it draws.
// Its letters and glyphs fall into clusters (letters drawn by the same
// glyphs). A glyph alone in its cluster stands for all its letters. Of
// several, each that the font's own map gives for one of the cluster's
// letters stands for that letter, and the letters left go to the first of
// the others in reading order (a conjunct, a vowel drawn in two parts); the
// rest stand for nothing. A glyph stands for the same text wherever it is
// drawn, so a vowel sign drawn before its consonant stands for itself, not
// for the pair. Marks that draw nothing (direction isolates, joiners) are
// left out of the texts.
std::vector<Glyph> of(const QString& run, const QFont& font, bool rightToLeft, QPaintDevice* device);

} // namespace GlyphTexts

} // namespace Pelloran
