#include "Pelloran/views/kit/RollingText.h"

#include "Pelloran/views/kit/Fonts.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <vector>

namespace Pelloran {

namespace {

// Where each character of the text starts, measured along the whole line
// (so kerning and tabular figures match the text drawn in one piece).
std::vector<double> starts(const QFontMetricsF& metrics, const QString& text, bool tabular)
{
    std::vector<double> result;
    result.reserve(std::size_t(text.size()) + 1);
    double digit = 0;
    if (tabular) {
        for (QChar figure = u'0'; figure <= u'9'; figure = QChar(figure.unicode() + 1)) {
            digit = std::max(digit, metrics.horizontalAdvance(figure));
        }
    }
    double x = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (tabular) {
            result.push_back(x);
            // A direction mark or isolate takes no room (alone it measures as a missing glyph).
            x += text[index].isDigit() ? digit
                 : text[index].category() == QChar::Other_Format ? 0
                                                                 : metrics.horizontalAdvance(text[index]);
        } else {
            result.push_back(metrics.horizontalAdvance(text.left(index)));
        }
    }
    result.push_back(tabular ? x : metrics.horizontalAdvance(text));
    return result;
}

// Characters that only read right when shaped with their neighbours: a
// right-to-left letter joins the letters beside it and takes its place in
// their order, and a mark sits on the letter before it. A text holding one
// rolls whole, never character by character.
bool rollsWhole(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar character) {
        const auto direction = character.direction();
        return direction == QChar::DirR || direction == QChar::DirAL || character.isMark();
    });
}

// Draws one character in its cell (a digit centred in the widest digit's cell).
void drawCharacter(QPainter& painter, const QFontMetricsF& metrics, QChar character, double cellStart, double cellWidth,
                   double baseline)
{
    const double advance = metrics.horizontalAdvance(character);
    painter.drawText(QPointF(cellStart + (cellWidth - advance) / 2, baseline), QString(character));
}

} // namespace

std::vector<bool> RollingText::rollingCharacters(const QString& from, const QString& to)
{
    std::vector<bool> rolling(std::size_t(to.size()), true);
    for (qsizetype index = 0; index < to.size(); ++index) {
        const qsizetype fromIndex = from.size() - (to.size() - index);
        rolling[std::size_t(index)] = fromIndex < 0 || from[fromIndex] != to[index];
    }
    return rolling;
}

RollingText::RollingText(bool tabular, std::function<void()> changed)
    : tabular_(tabular), progress_(1, std::move(changed))
{
}

void RollingText::show(const QString& text, double key, bool animate, Motion::Spring spring)
{
    if (shown_ && key == key_ && text == to_) return;
    const bool roll = animate && shown_ && text != to_;
    if (roll) {
        direction_ = key >= key_ ? 1 : -1;
        // A change while one rolls rolls from what was last asked for.
        from_ = to_;
        progress_.set(0);
        progress_.animateTo(1, spring);
    } else {
        from_ = text;
        progress_.set(1);
    }
    to_ = text;
    key_ = key;
    shown_ = true;
}

double RollingText::width(const QFont& font) const
{
    return tabular_ ? Fonts::tabularWidth(font, to_) : QFontMetricsF(font).horizontalAdvance(to_);
}

void RollingText::paint(QPainter& painter, const QPointF& baselineStart) const
{
    QFont font = painter.font();
    if (tabular_) font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QFontMetricsF metrics(font, painter.device());
    const double progress = std::clamp(progress_.value(), 0.0, 1.0);
    painter.save();
    painter.setFont(font);
    if (progress >= 1 || from_ == to_) {
        if (tabular_) Fonts::drawTabular(painter, baselineStart, to_);
        else painter.drawText(baselineStart, to_);
        painter.restore();
        return;
    }
    const auto toStarts = starts(metrics, to_, tabular_);
    const auto fromStarts = starts(metrics, from_, tabular_);
    // The old text ends where the new one does.
    const double fromLeft = baselineStart.x() + toStarts.back() - fromStarts.back();
    const double travel = metrics.ascent() * 0.6;
    const double opacity = painter.opacity();
    if (rollsWhole(from_) || rollsWhole(to_)) {
        const auto drawWhole = [&](const QString& text, const QPointF& at) {
            if (tabular_) Fonts::drawTabular(painter, at, text);
            else painter.drawText(at, text);
        };
        painter.setOpacity(opacity * (1 - progress));
        drawWhole(from_, QPointF(fromLeft, baselineStart.y() - direction_ * travel * progress));
        painter.setOpacity(opacity * progress);
        drawWhole(to_, QPointF(baselineStart.x(), baselineStart.y() + direction_ * travel * (1 - progress)));
        painter.restore();
        return;
    }
    // A character that stays is drawn once, in the new text; the others of
    // the old text roll out.
    const auto rollingOut = rollingCharacters(to_, from_);
    const auto rollingIn = rollingCharacters(from_, to_);
    for (qsizetype index = 0; index < from_.size(); ++index) {
        if (!rollingOut[std::size_t(index)]) continue;
        const std::size_t i = std::size_t(index);
        painter.setOpacity(opacity * (1 - progress));
        drawCharacter(painter, metrics, from_[index], fromLeft + fromStarts[i], fromStarts[i + 1] - fromStarts[i],
                      baselineStart.y() - direction_ * travel * progress);
    }
    for (qsizetype index = 0; index < to_.size(); ++index) {
        const std::size_t i = std::size_t(index);
        const bool still = !rollingIn[i];
        painter.setOpacity(still ? opacity : opacity * progress);
        const double offset = still ? 0 : direction_ * travel * (1 - progress);
        drawCharacter(painter, metrics, to_[index], baselineStart.x() + toStarts[i], toStarts[i + 1] - toStarts[i],
                      baselineStart.y() + offset);
    }
    painter.restore();
}

} // namespace Pelloran
