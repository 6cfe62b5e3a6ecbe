#include "Pelloran/views/kit/LineBreaks.h"

#include <QtGui/QFont>
#include <QtGui/QTextLayout>
#include <QtGui/QTextOption>

#include <algorithm>

namespace Pelloran {

bool LineBreaks::isHanOrKana(QChar character)
{
    const char16_t code = character.unicode();
    return (code >= 0x3040 && code < 0x3100) || (code >= 0x3400 && code < 0x4DC0) || (code >= 0x4E00 && code < 0xA000);
}

bool LineBreaks::holdsOneLetter(const QString& line)
{
    QString letters = line.trimmed();
    while (!letters.isEmpty() && letters.back().isPunct()) letters.chop(1);
    return letters.size() == 1 && isHanOrKana(letters.front());
}

QString LineBreaks::lastLettersJoined(const QString& text)
{
    qsizetype last = text.size() - 1;
    while (last >= 0 && (text[last].isPunct() || text[last].isSpace())) --last;
    if (last < 1 || !isHanOrKana(text[last]) || !isHanOrKana(text[last - 1])) return text;
    QString joined = text;
    joined.insert(last, QChar(0x2060));
    return joined;
}

QString LineBreaks::figuresHeld(const QString& text)
{
    QString held = text;
    for (qsizetype index = 1; index + 1 < held.size(); ++index) {
        if (held[index] != QLatin1Char(' ') || !held[index + 1].isLetter()) continue;
        qsizetype before = index - 1;
        // A figure's sign or its unit joined to it already ("20+", "97\u00A0%").
        while (before > 0 && (held[before] == QLatin1Char('+') || held[before] == QLatin1Char('%') ||
                              held[before] == QChar(0x00A0) || held[before] == QChar(0x202F))) {
            --before;
        }
        if (held[before].isDigit()) held[index] = QChar(0x00A0);
    }
    return held;
}

namespace {

// Where the figure ends that a line of a script written without spaces would
// leave at its end, its word starting the next line ("残り20" over "年超です"):
// the index of the figure's first character, else -1.
qsizetype figureCutAt(const QString& text, qsizetype lineEnd)
{
    if (lineEnd <= 0 || lineEnd >= text.size() || !LineBreaks::isHanOrKana(text[lineEnd])) return -1;
    qsizetype start = lineEnd;
    // The figure's sign and percent, and the digits and separators inside it ("1,234", "20+").
    while (start > 0 && (text[start - 1] == QLatin1Char('+') || text[start - 1] == QLatin1Char('%'))) --start;
    const qsizetype digitsEnd = start;
    while (start > 0 && (text[start - 1].isDigit() ||
                         ((text[start - 1] == QLatin1Char(',') || text[start - 1] == QLatin1Char('.')) && start - 1 > 0 &&
                          text[start - 2].isDigit()))) {
        --start;
    }
    return start < digitsEnd ? start : -1;
}

} // namespace

LineBreaks::LineBreaks(const QString& text, const QFont& font, const QTextOption& option, double width,
                       QPaintDevice* device)
    : width_(std::max(width, 1.0))
{
    if (!std::any_of(text.begin(), text.end(), isHanOrKana)) return;
    // Each round moves one figure down to its word, or a lone last letter up
    // to company; a paragraph has fewer breaks than letters.
    for (qsizetype round = 0; round <= text.size(); ++round) {
        QTextLayout layout(text, font, device);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthOf(line.lineNumber()));
        }
        layout.endLayout();
        const int count = layout.lineCount();
        if (count < 2) return;
        bool moved = false;
        // A figure stays on the line of the word it counts: the line it would end goes no further than its start.
        for (int index = 0; index + 1 < count && !moved; ++index) {
            const QTextLine line = layout.lineAt(index);
            const qsizetype figure = figureCutAt(text, line.textStart() + line.textLength());
            if (figure <= line.textStart()) continue;
            narrow(index, count, line.cursorToX(static_cast<int>(figure)));
            moved = true;
        }
        if (moved) continue;
        const QTextLine last = layout.lineAt(count - 1);
        if (!holdsOneLetter(text.mid(last.textStart(), last.textLength()))) return;
        // The line before ends a little short of its last letter, which moves down.
        const QTextLine before = layout.lineAt(count - 2);
        narrow(count - 2, count, before.naturalTextWidth());
        return;
    }
}

void LineBreaks::narrow(int line, int count, double end)
{
    if (narrowed_.size() < static_cast<std::size_t>(count - 1)) narrowed_.resize(static_cast<std::size_t>(count - 1), width_);
    const auto index = static_cast<std::size_t>(line);
    if (index >= narrowed_.size()) narrowed_.resize(index + 1, width_);
    narrowed_[index] = std::max(1.0, std::min(narrowed_[index], end - 0.5));
}

double LineBreaks::widthOf(int line) const
{
    return line >= 0 && static_cast<std::size_t>(line) < narrowed_.size() ? narrowed_[static_cast<std::size_t>(line)] : width_;
}

} // namespace Pelloran
