#include "Pelloran/views/historypage/ChartPainting.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QLocale>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <algorithm>

namespace Pelloran::ChartPainting {

QPen pen(const QColor& color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join, std::initializer_list<double> dash)
{
    QPen result(color, width, Qt::SolidLine, cap, join);
    result.setMiterLimit(10);
    if (dash.size() > 0 && width > 0) {
        // Qt measures dashes in pen widths.
        QList<qreal> pattern;
        for (const double length : dash) pattern.append(length / width);
        result.setDashPattern(pattern);
        result.setDashOffset(0);
    }
    return result;
}

QPainterPath path(const std::vector<Polyline>& lines, bool closed)
{
    QPainterPath result;
    for (const Polyline& line : lines) {
        if (line.empty()) continue;
        result.moveTo(line.front().x, line.front().y);
        for (std::size_t i = 1; i < line.size(); ++i) result.lineTo(line[i].x, line[i].y);
        if (closed) result.closeSubpath();
    }
    return result;
}

namespace {

// Segments of a line per piece, and days of the band per piece: short enough
// that the rasterizer meets few edges on each row, long enough that the cost
// of a drawing call does not add up.
constexpr std::size_t linePiece = 8;
constexpr std::size_t bandPiece = 64;

void strokePieces(QPainter& painter, const std::vector<Polyline>& lines, const QPen& pen)
{
    const double radius = pen.widthF() / 2;
    QPainterPath joins;
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const Polyline& line : lines) {
        if (line.size() < 2) continue;
        for (std::size_t start = 0; start + 1 < line.size(); start += linePiece) {
            const std::size_t end = std::min(start + linePiece, line.size() - 1);
            QPolygonF part;
            for (std::size_t i = start; i <= end; ++i) part << QPointF(line[i].x, line[i].y);
            painter.drawPolyline(part);
            if (end + 1 < line.size()) joins.addEllipse(QPointF(line[end].x, line[end].y), radius, radius);
        }
    }
    painter.restore();
    painter.fillPath(joins, pen.color());
}

} // namespace

void strokeRoundJoined(QPainter& painter, QSizeF canvas, const std::vector<Polyline>& lines, const QPen& pen)
{
    const double opacity = pen.color().alphaF();
    if (opacity >= 1) {
        strokePieces(painter, lines, pen);
        return;
    }
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage layer((canvas * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter onLayer(&layer);
        onLayer.setRenderHints(painter.renderHints());
        QPen opaque = pen;
        QColor solid = pen.color();
        solid.setAlphaF(1);
        opaque.setColor(solid);
        strokePieces(onLayer, lines, opaque);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QRectF(QPointF(0, 0), canvas), layer);
    painter.restore();
}

void fillBand(QPainter& painter, const std::vector<Polyline>& polygons, const QColor& color)
{
    for (const Polyline& polygon : polygons) {
        // m days: the highs at 0 … m − 1, then the lows from day m − 1 back to day 0 (a lone
        // day's rectangle has this shape too, with its two corners a side).
        const std::size_t days = polygon.size() / 2;
        if (days < 2 || polygon.size() % 2 != 0) continue;
        for (std::size_t first = 0; first + 1 < days; first += bandPiece) {
            const std::size_t last = std::min(first + bandPiece, days - 1);
            QPolygonF part;
            for (std::size_t i = first; i <= last; ++i) part << QPointF(polygon[i].x, polygon[i].y);
            for (std::size_t i = last + 1; i-- > first;) {
                const PlotPoint& low = polygon[2 * days - 1 - i];
                part << QPointF(low.x, low.y);
            }
            painter.save();
            // A wash of 8 % whose upper and lower edges the day lines cover:
            // smoothing its edges shows nowhere and costs most of its drawing.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPolygon(part, Qt::WindingFill);
            painter.restore();
        }
    }
}

QRectF rect(const PlotRect& rect) { return QRectF(rect.x, rect.y, rect.width, rect.height); }

QFont labelFont(double points, FontWeight weight) { return Fonts::monospaced(points, weight); }

QSizeF textSize(const QString& text, const QFont& font)
{
    // Laid out as drawn, so a script the face lacks (Thai, Devanagari)
    // counts with the taller line of the face that draws it.
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const QFontMetricsF metrics(font);
    if (!line.isValid()) return {metrics.horizontalAdvance(text), metrics.height()};
    return {std::max(line.naturalTextWidth(), metrics.horizontalAdvance(text)), std::max(line.height(), metrics.height())};
}

PlotRect drawText(QPainter& painter, const QString& text, const QFont& font, const QColor& color, PlotPoint point,
                  double anchorX, double anchorY, const PlotRect& bounds)
{
    const QSizeF size = textSize(text, font);
    const PlotRect placed = placeText(point, anchorX, anchorY, size.width(), size.height(), bounds);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // Drawn as it is: never markup, never a mnemonic.
    painter.drawText(ChartPainting::rect(placed), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
    return placed;
}

QString upper(const std::string& text) { return LanguageLook::capitals(QString::fromStdString(text)); }

} // namespace Pelloran::ChartPainting
