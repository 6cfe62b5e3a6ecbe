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

LineBreaks::LineBreaks(const QString& text, const QFont& font, const QTextOption& option, double width,
                       QPaintDevice* device)
    : width_(std::max(width, 1.0))
{
    if (!std::any_of(text.begin(), text.end(), isHanOrKana)) return;
    QTextLayout layout(text, font, device);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(width_);
    layout.endLayout();
    const int count = layout.lineCount();
    if (count < 2) return;
    const QTextLine last = layout.lineAt(count - 1);
    if (!holdsOneLetter(text.mid(last.textStart(), last.textLength()))) return;
    // The line before ends a little short of its last letter, which moves down.
    const QTextLine before = layout.lineAt(count - 2);
    narrowed_.assign(static_cast<std::size_t>(count - 1), width_);
    narrowed_.back() = std::max(1.0, before.naturalTextWidth() - 0.5);
}

double LineBreaks::widthOf(int line) const
{
    return line >= 0 && static_cast<std::size_t>(line) < narrowed_.size() ? narrowed_[static_cast<std::size_t>(line)] : width_;
}

} // namespace Pelloran
