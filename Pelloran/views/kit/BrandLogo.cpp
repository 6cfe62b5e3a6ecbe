/*
 * Fills the logo outline through one static function, which the widget calls to paint itself and
 * callers can use with their own painter.
 */
#include "Pelloran/views/kit/BrandLogo.h"

#include "Pelloran/views/kit/FalconLogo.h"
#include "Pelloran/views/kit/Palette.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace Pelloran {

// Fractional sizes round up, so 36.2 by 24.5 becomes 37 by 25.
BrandLogo::BrandLogo(double width, double height, QWidget* parent)
    : QWidget(parent), size_(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)))
{
    setFixedSize(size_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BrandLogo::paint(QPainter& painter, const QRectF& rect)
{
    QPainterPath path = FalconLogo::fittedPath(rect);
    path.setFillRule(Qt::OddEvenFill);
    // Keeps the caller's render hints unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient spans the rectangle, not the fitted path, so empty margins take up part of its
    // colours.
    painter.fillPath(path, Brand::gradient(rect.topLeft(), rect.bottomRight()));
    painter.restore();
}

void BrandLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

} // namespace Pelloran
