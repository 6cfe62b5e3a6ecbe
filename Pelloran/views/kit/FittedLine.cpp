#include "Pelloran/views/kit/FittedLine.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace Pelloran {

FittedLine::FittedLine(const QString& text, const QFont& font, const QColor& color, double tracking,
                       double minimumScale, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color), tracking_(tracking), minimumScale_(minimumScale)
{
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(Fonts::line(font_, text_).height())));
}

double FittedLine::naturalWidth() const { return Fonts::tabularWidth(font_, text_, tracking_); }

double FittedLine::scaleIn(double width) const
{
    const double natural = naturalWidth();
    return natural > width && natural > 0 ? std::max(width / natural, minimumScale_) : 1.0;
}

QSize FittedLine::sizeHint() const { return {static_cast<int>(std::ceil(naturalWidth())), height()}; }

QSize FittedLine::minimumSizeHint() const { return {0, height()}; }

void FittedLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color_);
    double scale = scaleIn(width());
    QFont font = font_;
    font.setPointSizeF(font_.pointSizeF() * scale);
    // A face at a smaller size rounds its advances its own way, so the line
    // shrunk by the measured ratio can still run a pixel over: it shrinks a
    // step further while it does, down to its smallest size.
    while (scale < 1.0 && scale > minimumScale_ && Fonts::tabularWidth(font, text_, tracking_ * scale) > width()) {
        scale = std::max(minimumScale_, scale - 0.01);
        font.setPointSizeF(font_.pointSizeF() * scale);
    }
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    QString shown = text_;
    if (Fonts::tabularWidth(font, shown, tracking_ * scale) > width()) {
        shown = Mirror::elided(metrics, text_, width());
    }
    // The line as the script drawn needs it (taller for Devanagari or Thai than the font says).
    const auto line = Fonts::line(font, shown);
    const double baseline = (height() - line.height()) / 2 + line.ascent;
    const QPointF start = Mirror::textStart(*this, QPointF(0, baseline), Fonts::tabularWidth(font, shown, tracking_ * scale));
    Fonts::drawTabular(painter, start, Mirror::drawn(painter, shown), tracking_ * scale);
}

} // namespace Pelloran
