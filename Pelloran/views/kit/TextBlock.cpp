#include "Pelloran/views/kit/TextBlock.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/GlyphInk.h"
#include "Pelloran/views/kit/LineBreaks.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace Pelloran {

namespace {

// Text of a script written without spaces between words, whose lines may
// break between any two letters.
bool breaksAnywhere(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar character) {
        const char16_t code = character.unicode();
        return (code >= 0x0E00 && code < 0x0E80) || (code >= 0x3000 && code < 0xA000) || (code >= 0xAC00 && code < 0xD7B0) ||
               (code >= 0xFF00 && code < 0xFFF0);
    });
}

// A text whose marks may stand above or below the line its face sets: a
// combining mark, or a letter of Hebrew, Arabic, the Indic scripts, Thai,
// Lao, Tibetan, Myanmar or Khmer (and Arabic's presentation forms).
bool mayReachPastItsLine(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar character) {
        const char16_t code = character.unicode();
        return character.isMark() || (code >= 0x0590 && code < 0x1100) || (code >= 0x1780 && code < 0x1800) ||
               (code >= 0xFB1D && code < 0xFE00) || (code >= 0xFE70 && code < 0xFF00);
    });
}

// How far the ink of the first line reaches above its top and that of the
// last below its bottom, from the outlines of their glyphs.
std::pair<double, double> inkPastLines(const std::vector<QTextLine>& lines)
{
    if (lines.empty()) return {0, 0};
    const QRectF first = GlyphInk::ofLine(lines.front());
    const QRectF last = lines.size() == 1 ? first : GlyphInk::ofLine(lines.back());
    const double above = first.isEmpty() ? 0 : std::max(0.0, lines.front().y() - first.top());
    const double below = last.isEmpty() ? 0 : std::max(0.0, last.bottom() - (lines.back().y() + lines.back().height()));
    return {above, below};
}

// The text from a line's start on, with the isolates open at that start
// opened again before it: a name cut across two lines keeps its own order on
// the second.
QString restFrom(const QString& text, qsizetype start)
{
    QString open;
    for (qsizetype index = 0; index < start && index < text.size(); ++index) {
        const char16_t code = text[index].unicode();
        if (code >= 0x2066 && code <= 0x2068) open.append(text[index]);
        else if (code == 0x2069 && !open.isEmpty()) open.chop(1);
    }
    return open + text.mid(start);
}

} // namespace

TextBlock::TextBlock(const QString& text, const QFont& font, const QColor& color, double lineSpacing, QWidget* parent)
    : QWidget(parent), text_(text), askedFont_(font), font_(Fonts::oneWeight(font, text)), color_(color), lineSpacing_(lineSpacing),
      breaksAnywhere_(breaksAnywhere(text))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void TextBlock::setText(const QString& text)
{
    text_ = text;
    font_ = Fonts::oneWeight(askedFont_, text);
    breaksAnywhere_ = breaksAnywhere(text);
    natural_.reset();
    heights_.clear();
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TextBlock::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void TextBlock::setMaximumLines(int lines)
{
    maximumLines_ = std::max(0, lines);
    heights_.clear();
    updateGeometry();
    update();
}

// Lays the text out in lines no wider than `width` and returns their height;
// with a painter, draws them too. The last line allowed takes the rest of the
// text, elided.
double TextBlock::layOut(double width, QPainter* painter, QStringList* shown) const
{
    // A figure keeps to the line of what it counts (LineBreaks::figuresHeld).
    const QString held = LineBreaks::figuresHeld(text_);
    // A text's own newlines end its lines (a list of processes, one a line);
    // QTextLayout breaks only at the line separator and draws a newline as nothing.
    QString laidOut = held;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font_, painter ? painter->device() : nullptr);
    QTextOption option = Mirror::paragraph(layoutDirection(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Lines start at the leading edge of the layout, whatever the text's own direction.
    option.setAlignment(Mirror::leading(layoutDirection()));
    layout.setTextOption(option);
    const LineBreaks breaks(held, font_, option, width, painter ? painter->device() : nullptr);
    layout.beginLayout();
    double y = 0;
    int count = 0;
    std::vector<QTextLine> drawn;
    std::optional<std::pair<QString, double>> elided; // the last line's text and top, when cut short
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (count > 0) y += lineSpacing_;
        line.setLineWidth(breaks.widthOf(count));
        line.setPosition(QPointF(0, y));
        ++count;
        const bool last = maximumLines_ > 0 && count == maximumLines_;
        const int end = line.textStart() + line.textLength();
        if (last && end < text_.size()) {
            const QString rest = restFrom(laidOut, line.textStart()).simplified();
            elided.emplace(QFontMetricsF(font_, painter ? painter->device() : nullptr)
                               .elidedText(rest, Qt::ElideRight, std::max(width, 1.0)),
                           y);
        } else {
            drawn.push_back(line);
            if (shown) shown->append(text_.mid(line.textStart(), line.textLength()).trimmed());
        }
        y += line.height();
        if (last) break;
    }
    layout.endLayout();
    if (elided && shown) shown->append(elided->first);
    // Marks of some scripts (a damma over an Arabic hamza, a kasratan under
    // its letter) reach past the line their face sets: the block makes room
    // for the ink of its first and last lines, and draws them that far down.
    const auto [above, below] = mayReachPastItsLine(text_) ? inkPastLines(drawn) : std::pair<double, double>{0, 0};
    if (painter) {
        for (const QTextLine& line : drawn) line.draw(painter, QPointF(0, above));
        if (elided) {
            // The cut line reads as the whole text does: in the block's
            // direction, from its leading edge, each run in its own order.
            QTextLayout cut(elided->first, font_, painter->device());
            cut.setTextOption(Mirror::paragraph(layoutDirection(), QTextOption::NoWrap));
            cut.beginLayout();
            QTextLine line = cut.createLine();
            if (line.isValid()) {
                line.setLineWidth(std::max(width, 1.0));
                line.setPosition(QPointF(0, elided->second));
            }
            cut.endLayout();
            cut.draw(painter, QPointF(0, above));
        }
    }
    return y + above + below;
}

QStringList TextBlock::shownLines(double width) const
{
    QStringList lines;
    layOut(width, nullptr, &lines);
    return lines;
}

double TextBlock::heightForWidthF(double width) const
{
    const Qt::LayoutDirection direction = layoutDirection();
    for (const Measured& measured : heights_) {
        if (measured.width == width && measured.direction == direction) return measured.height;
    }
    const double height = layOut(width, nullptr);
    constexpr std::size_t kept = 4;
    if (heights_.size() == kept) heights_.erase(heights_.begin());
    heights_.push_back({width, direction, height});
    return height;
}

int TextBlock::heightForWidth(int width) const
{
    // A layout asks at the width it has to give, which can be more than the
    // block may take: the text wraps at the width it is really laid out at.
    return static_cast<int>(std::ceil(heightForWidthF(std::min(width, maximumWidth()))));
}

double TextBlock::naturalWidth() const
{
    // As the line is laid out: shaped in the block's direction (an Arabic
    // word's joined letters take more than the sum of their advances).
    if (natural_ && natural_->first == layoutDirection()) return natural_->second;
    const QTextOption option = Mirror::paragraph(layoutDirection(), QTextOption::NoWrap);
    double widest = 0;
    for (const QString& line : text_.split(QLatin1Char('\n'))) {
        QTextLayout layout(line, font_);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine laid = layout.createLine();
        if (laid.isValid()) {
            laid.setLineWidth(1e6);
            widest = std::max(widest, laid.naturalTextWidth());
        }
        layout.endLayout();
    }
    natural_.emplace(layoutDirection(), widest);
    return widest;
}

QSize TextBlock::sizeHint() const
{
    // As wide as the longest line when nothing wraps.
    const int width = std::min(static_cast<int>(std::ceil(naturalWidth())) + 1, maximumWidth());
    return QSize(width, heightForWidth(laidOutWidth_ > 0 ? std::min(laidOutWidth_, width) : width));
}

void TextBlock::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (width() == laidOutWidth_) return;
    const int before = sizeHint().height();
    laidOutWidth_ = width();
    // A box layout asks for the height at the width it guesses, then gives
    // another. Text that breaks between any two letters (Chinese, Japanese,
    // Thai…) can wrap into more lines at the width given than at the one
    // guessed: such a block asks for the room of the lines it draws.
    if (breaksAnywhere_) {
        const int needed = heightForWidth(width());
        if (minimumHeight() != needed) setMinimumHeight(needed);
    }
    if (sizeHint().height() != before) updateGeometry();
}

QSize TextBlock::minimumSizeHint() const
{
    const QFontMetricsF metrics(font_);
    return QSize(static_cast<int>(std::ceil(metrics.averageCharWidth() * 4)), static_cast<int>(std::ceil(metrics.height())));
}

void TextBlock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(color_);
    painter.setFont(font_);
    layOut(width(), &painter);
}

} // namespace Pelloran
