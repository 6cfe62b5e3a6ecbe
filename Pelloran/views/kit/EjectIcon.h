#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QPainter;

namespace Pelloran {

// Strokes the eject glyph into a square, its line 1.4 grid units thick.
void paintEjectIcon(QPainter& painter, const QRectF& square, const QColor& color);

// The eject glyph: a triangle over a bar, scaled to its square.
class EjectIcon : public QWidget {
public:
    explicit EjectIcon(const QColor& color, int side = 16, QWidget* parent = nullptr);

    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

} // namespace Pelloran
