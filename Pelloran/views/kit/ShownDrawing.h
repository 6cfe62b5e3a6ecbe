#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class QPainter;
class QPaintDevice;

namespace Pelloran {

// Drawing a widget off screen (a render run's picture, a part kept as a
// bitmap) as the screen draws it. On screen every painter a widget opens
// starts in the application's layout direction, so a view that places text
// with Qt::AlignLeft in a mirrored box sees it start at the box's right edge
// in Arabic; QWidget::render alone begins its painter on the picture, in no
// direction, and that text would start at the left. Every off-screen
// drawing of a widget goes through here (a render run's picture, a graphics
// effect's picture of the widget it draws, a page leaving as a picture), so
// no view needs a case of its own.
namespace ShownDrawing {

// Draws the widget and its children onto the device, its top-left corner at `offset`.
void render(QWidget& widget, QPaintDevice& device, const QPoint& offset = QPoint(),
            QWidget::RenderFlags flags = QWidget::DrawChildren);
// The same through a painter already open on a picture; its own direction is given back afterwards.
void render(QWidget& widget, QPainter& painter, const QPoint& offset = QPoint(),
            QWidget::RenderFlags flags = QWidget::DrawChildren);

// A picture of the widget's `area` (in its own coordinates; it may reach past
// its edges, where what the widget draws around itself falls), transparent
// where nothing is drawn, at the device pixel ratio of the painter it is
// laid onto: what a graphics effect lays in the widget's place, and what a
// part leaving as a picture shows. Null for an empty area.
QPixmap picture(QWidget& widget, const QRect& area, double devicePixelRatio,
                QWidget::RenderFlags flags = QWidget::DrawChildren);

// The painter's device pixel ratio (1 without a device).
double ratio(const QPainter& painter);

// Gives a painter begun on a picture the application's layout direction, for
// drawing that is no widget's (a shared card, a printed page): what it lays
// out from the leading edge starts at the right in Arabic, as on screen, and
// a line of text reads in the running language's direction, never its first
// letter's.
void direct(QPainter& painter);

// Called before the application object is made by every program that draws
// pictures (the render runs, the scan film, the gallery and widget previews,
// the view tests): every glyph is drawn from its outline, none from Qt's
// glyph cache. The cache renders a glyph at a fraction of a pixel by setting
// that offset on the font face that every size of the font shares, and
// leaves it there; a glyph too large for the cache (a large figure at twice
// the scale) is drawn from that face's outline, moved by whatever offset the
// last cached glyph left. A large Arabic figure then came out a hair apart
// from one picture to the next, and no two runs wrote the same bytes.
void drawGlyphsFromOutlines();

// The painter every canvas that draws onto a picture opens (a store picture,
// a film's frame or label, a shared card, the tray's icon, the text check's
// record of a canvas): begun on the device and directed as above.
class Canvas : public QPainter {
public:
    explicit Canvas(QPaintDevice* device);
};

} // namespace ShownDrawing

} // namespace Pelloran
