#include "Pelloran/kit/TextBlock.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

TextBlock::TextBlock(const QString& text, const QFont& font, const QColor& color, double lineSpacing, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color), lineSpacing_(lineSpacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void TextBlock::setText(const QString& text)
{
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TextBlock::setColor(const QColor& color)
{
    color_ = color;
    update();
}

// Lays the text out in lines no wider than `width` and returns their height;
// with a painter, draws them too.
double TextBlock::layOut(double width, QPainter* painter) const
{
    QTextLayout layout(text_, font_, painter ? painter->device() : nullptr);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (!first) y += lineSpacing_;
        first = false;
        line.setLineWidth(std::max(width, 1.0));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    if (painter) layout.draw(painter, QPointF(0, 0));
    return y;
}

double TextBlock::heightForWidthF(double width) const { return layOut(width, nullptr); }

int TextBlock::heightForWidth(int width) const
{
    // A layout asks at the width it has to give, which can be more than the
    // block may take: the text wraps at the width it is really laid out at.
    return static_cast<int>(std::ceil(heightForWidthF(std::min(width, maximumWidth()))));
}

QSize TextBlock::sizeHint() const
{
    // As wide as the longest line when nothing wraps.
    const QFontMetricsF metrics(font_);
    double widest = 0;
    for (const QString& line : text_.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
    const int width = static_cast<int>(std::ceil(widest)) + 1;
    return QSize(width, heightForWidth(width));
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
