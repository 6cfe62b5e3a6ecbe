#pragma once

#include "Pelloran/views/window/Page.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QPainter;
class QPainterPath;

namespace Pelloran {

// The line icon of a page, on a 16-unit grid of the square's width.
QPainterPath pageIconPath(Page page, const QRectF& square);
// Strokes it 1.4 units wide with round caps and joins.
void paintPageIcon(QPainter& painter, Page page, const QRectF& square, const QColor& color);

class PageIcon : public QWidget {
public:
    PageIcon(Page page, const QColor& color, int side = 15, QWidget* parent = nullptr);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Page page_;
    QColor color_;
};

} // namespace Pelloran
