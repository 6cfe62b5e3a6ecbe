#pragma once

#include <QtCore/QString>

#include <vector>

class QFont;
class QPaintDevice;
class QTextOption;

namespace Pelloran {

// Where a wrapped paragraph may break its lines. A paragraph of a script
// written without spaces (Japanese, Chinese) may break between any two
// letters; one whose last line would hold a single letter alone ("シャットダウ"
// over "ン") gives that line a second letter from the line before instead.
// A figure stays on the line of the word it counts or measures ("1 error",
// "20+ years"): the space between them never breaks, nor, in a script
// written without spaces, the place between the figure and its word ("20年").
class LineBreaks {
public:
    // The paragraph laid out in lines `width` wide, as `option` wraps it.
    LineBreaks(const QString& text, const QFont& font, const QTextOption& option, double width,
               QPaintDevice* device = nullptr);

    // The width to give the line of this index when laying the text out.
    double widthOf(int line) const;

    // A letter of Japanese or Chinese: kana, or a Han character.
    static bool isHanOrKana(QChar character);
    // A line holding one such letter alone, with at most punctuation and spaces after it.
    static bool holdsOneLetter(const QString& line);
    // The text with its last two such letters joined by a word joiner, for a
    // view that wraps with its own line breaker (a selectable label): its
    // last line then never holds one of them alone. Other texts are returned
    // as they are.
    static QString lastLettersJoined(const QString& text);
    // The text with every space that follows a figure (its digits, with a
    // "+" or "%" after them) and precedes a word made a no-break space, for a
    // view to lay out: as many characters, drawn alike, so what it draws of
    // a line is the text's own.
    static QString figuresHeld(const QString& text);

private:
    // Line `line` of `count` is laid out no wider than `end`.
    void narrow(int line, int count, double end);

    double width_;
    std::vector<double> narrowed_; // lines laid out narrower than `width_`, by index
};

} // namespace Pelloran
