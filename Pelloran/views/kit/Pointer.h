#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QPainter;

namespace Pelloran {

// Paints the pointer's triangle into the rectangle: filled with the colour or
// hollow, and outlined with it.
void paintPointer(QPainter& painter, const QRectF& rect, const QColor& color, bool filled);

// A small triangular marker pointing right, 8 × 8 pt.
class Pointer : public QWidget {
public:
    Pointer(const QColor& color, bool filled, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    void setFilled(bool filled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    bool filled_;
};

} // namespace Pelloran
