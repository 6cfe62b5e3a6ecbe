#pragma once

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/rules/trends/TrendGeometry.h"

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPainterPath>
#include <QtGui/QPen>

#include <initializer_list>
#include <string>
#include <vector>

class QPainter;

// What the chart canvases of the History and Forecast pages share: pens in
// the charts' stroke styles, paths from the geometry's polylines, and texts
// placed at a point by an anchor and kept inside the canvas.
namespace Pelloran::ChartPainting {

// A pen `width` pt wide with a miter limit of 10 and its dash (on, off, …)
// given in points, starting at phase 0.
QPen pen(const QColor& color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join,
         std::initializer_list<double> dash = {});

// The polylines as one path; `closed` closes each (polygons to fill).
QPainterPath path(const std::vector<Polyline>& lines, bool closed = false);

// Strokes polylines with a solid pen whose joins are round, as `strokePath`
// would, in a time that grows with the number of points alone. Qt fills a
// stroke's whole outline at once, which for a line that zigzags every day
// across a narrow band costs time with the square of its points; here each
// line is stroked in short pieces whose meeting points get the round join
// as a disc, and a translucent pen draws them all opaque on a layer of the
// canvas that is laid down at the pen's opacity, so no piece darkens another.
void strokeRoundJoined(QPainter& painter, QSizeF canvas, const std::vector<Polyline>& lines, const QPen& pen);
// Fills the temperature band's polygons (highs forward, lows back) in
// pieces of some weeks, for the same reason.
void fillBand(QPainter& painter, const std::vector<Polyline>& polygons, const QColor& color);

QRectF rect(const PlotRect& rect);

// The font and colour of a chart's labels: the system font at the size,
// monospaced design.
QFont labelFont(double points, FontWeight weight = FontWeight::regular);

// Draws a single line of plain text at a point by an anchor (0, 0 its
// top-leading corner, 1, 1 its bottom-trailing one), moved inside `bounds`.
// Returns where it stands.
PlotRect drawText(QPainter& painter, const QString& text, const QFont& font, const QColor& color, PlotPoint point,
                  double anchorX, double anchorY, const PlotRect& bounds);
// The measured size of a line of text: its advance and the font's line height.
QSizeF textSize(const QString& text, const QFont& font);

// A chart's texts are shown in capitals.
QString upper(const std::string& text);

} // namespace Pelloran::ChartPainting
