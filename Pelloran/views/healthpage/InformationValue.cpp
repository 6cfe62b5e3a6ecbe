#include "Pelloran/views/healthpage/InformationValue.h"

#include "Pelloran/views/kit/LineBreaks.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

// Marks that draw nothing and may open or close a name placed in a list:
// first-strong isolates, their end, and direction marks.
bool isMark(QChar character)
{
    const char16_t code = character.unicode();
    return code == 0x2068 || code == 0x2069 || code == 0x2066 || code == 0x2067 || code == 0x200E || code == 0x200F ||
           code == 0x2060;
}

// A word too wide for `width`, cut at the end of its letters: what opens it
// up to a name's isolate (a list's joining word) and what closes it (the
// isolate's end, a comma) stay as they are.
QString cutWord(const QString& word, const QFontMetricsF& metrics, double width)
{
    qsizetype start = 0;
    const qsizetype isolate = word.indexOf(QChar(0x2068));
    if (isolate >= 0) start = isolate + 1;
    qsizetype end = word.size();
    while (end > start && (isMark(word[end - 1]) || word[end - 1].isPunct())) --end;
    const QString before = word.left(start);
    const QString after = word.mid(end);
    const double room = width - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(after);
    return before + metrics.elidedText(word.mid(start, end - start), Qt::ElideRight, std::max(room, 1.0)) + after;
}

} // namespace

InformationValue::InformationValue(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QLabel(parent)
{
    setObjectName("value");
    setTextFormat(Qt::PlainText);
    // In the layout's direction, whatever the value's first letter ("1 TB (… بايت)").
    // Japanese and Chinese wrap between any two letters: never one alone on the last line.
    full_ = LineBreaks::lastLettersJoined(Mirror::inParagraph(layoutDirection(), text));
    setText(full_);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // At the leading edge, whichever direction the value's first letter reads in.
    setAlignment(Mirror::leading(layoutDirection()) | Qt::AlignTop);
    setFont(font);
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
    setAccessibleName(text);
}

QString InformationValue::shownAt(int width) const
{
    if (width <= 0) return full_;
    const QFontMetricsF metrics(font());
    const double room = width - contentsMargins().left() - contentsMargins().right() - 2 * margin();
    // The pieces a line may break between (words; single letters of a
    // language written without spaces), laid into lines as the label wraps
    // them: only one that cannot fit a line is cut, to the room left on the
    // line it starts, or to a line of its own when little is left.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, full_);
    QString shown;
    bool cut = false;
    double x = 0;
    qsizetype start = 0;
    while (start < full_.size()) {
        qsizetype end = breaks.toNextBoundary();
        if (end < 0) end = full_.size();
        QString piece = full_.mid(start, end - start);
        qsizetype letters = piece.size();
        while (letters > 0 && piece[letters - 1].isSpace()) --letters;
        const double wide = metrics.horizontalAdvance(piece.left(letters));
        if (x + wide > room) {
            if (wide > room) {
                const double left = room - x;
                const bool ownLine = left < room / 3;
                piece = cutWord(piece.left(letters), metrics, (ownLine ? room : left) - 1) + piece.mid(letters);
                if (ownLine) x = 0;
                cut = true;
            } else {
                x = 0;
            }
        }
        x += metrics.horizontalAdvance(piece);
        shown += piece;
        start = end;
    }
    return cut ? shown : full_;
}

int InformationValue::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = std::max(1, width - margins.left() - margins.right() - 2 * margin());
    const QRect lines = QFontMetrics(font()).boundingRect(QRect(0, 0, inner, 1 << 20), Qt::TextWordWrap | Qt::AlignTop,
                                                          shownAt(width));
    return lines.height() + margins.top() + margins.bottom() + 2 * margin();
}

QSize InformationValue::sizeHint() const
{
    const QSize whole = QLabel::sizeHint();
    return {whole.width(), heightForWidth(whole.width())};
}

QSize InformationValue::minimumSizeHint() const
{
    // A word too wide is cut: the value may be as narrow as a few letters.
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 6, metrics.height()};
}

void InformationValue::resizeEvent(QResizeEvent* event)
{
    const QString shown = shownAt(width());
    if (shown != text()) setText(shown);
    QLabel::resizeEvent(event);
}

} // namespace Pelloran
