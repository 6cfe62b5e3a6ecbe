#pragma once

#include <QtCore/QPoint>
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
// drawing of a widget goes through here, so no view needs a case of its own.
namespace ShownDrawing {

// Draws the widget and its children onto the device, its top-left corner at `offset`.
void render(QWidget& widget, QPaintDevice& device, const QPoint& offset = QPoint(),
            QWidget::RenderFlags flags = QWidget::DrawChildren);
// The same through a painter already open on a picture; its own direction is given back afterwards.
void render(QWidget& widget, QPainter& painter, const QPoint& offset = QPoint(),
            QWidget::RenderFlags flags = QWidget::DrawChildren);

} // namespace ShownDrawing

} // namespace Pelloran
