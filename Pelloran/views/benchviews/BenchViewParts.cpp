/*
 * Small shared parts of the benchmark views: a symbol alone, a symbol with a line of text, and
 * helpers for rounding and letter tracking. Both widgets work out their size from the symbol's
 * side and, for the label, the measured text, then centre their content in whatever height they
 * have.
 */
#include "Pelloran/views/benchviews/BenchViewParts.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/Symbols.h"
#include "Support/Numbers.h"

#include <QtGui/QPainter>

#include <cmath>

namespace Pelloran {

SymbolView::SymbolView(std::string name, double points, const QColor& color, QWidget* parent, double frameWidth)
    : QWidget(parent), name_(std::move(name)), side_(Symbols::side(points)), color_(color)
{
    // Rounded up so the symbol is not clipped. A wider frame lets symbols of different widths line
    // up in a column; paintEvent centres the symbol in it.
    setFixedSize(int(std::ceil(std::max(side_, frameWidth))), int(std::ceil(side_)));
}

void SymbolView::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Symbols::paint(painter, name_, QRectF((width() - side_) / 2, (height() - side_) / 2, side_, side_), color_);
}

SymbolLabel::SymbolLabel(std::string symbol, double symbolPoints, const QColor& symbolColor, const QString& text,
                         const QFont& font, const QColor& color, double spacing, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), symbolSide_(Symbols::side(symbolPoints)), symbolColor_(symbolColor),
      text_(text), font_(font), color_(color), spacing_(spacing)
{
    setAccessibleName(text);
}

QSize SymbolLabel::sizeHint() const
{
    const auto line = Fonts::line(font_, text_);
    // With a symbol of 12, a gap of 5 and a text 80.4 wide, 97.4 becomes 98.
    return QSize(int(std::ceil(symbolSide_ + spacing_ + line.width)), int(std::ceil(std::max(line.height(), symbolSide_))));
}

void SymbolLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The symbol leads the text: at its left, at its right in a right-to-left layout.
    Symbols::paint(painter, symbol_, Mirror::rect(*this, QRectF(0, (height() - symbolSide_) / 2, symbolSide_, symbolSide_)),
                   symbolColor_);
    const auto line = Fonts::line(font_, text_);
    painter.setFont(font_);
    painter.setPen(color_);
    // The baseline that centres the text in the widget's height, in left-to-right terms; textStart
    // then places it for the actual layout direction.
    const QPointF start(symbolSide_ + spacing_, (height() + line.ascent - line.descent) / 2);
    painter.drawText(Mirror::textStart(*this, start, line.width), Mirror::drawn(painter, text_));
}

// 2.5 becomes 3 and -2.5 becomes -3. A value the checked conversion rejects gives 0 instead of an
// undefined cast.
std::int64_t whole(double value)
{
    return Support::Numbers::checkedInt64(Support::Numbers::roundHalfAwayFromZero(value)).value_or(0);
}

// Takes the font by value, so the caller's own font keeps its tracking.
QFont tracked(QFont font, double points)
{
    Fonts::setTracking(font, points);
    return font;
}

} // namespace Pelloran
