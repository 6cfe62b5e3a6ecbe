#pragma once

#include "Pelloran/views/kit/DriveKind.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QPainter;

namespace Pelloran {

// Strokes a glyph of how a drive is attached into a square, its line as thick
// as 1.3 units of the square's 16-unit grid.
void paintConnectionIcon(QPainter& painter, const QRectF& square, DriveKind kind, const QColor& color);

// The line glyph of how a drive is attached. Give it a square and a colour;
// it scales with the square.
class ConnectionIcon : public QWidget {
public:
    ConnectionIcon(DriveKind kind, const QColor& color, int side = 16, QWidget* parent = nullptr);

    void setKind(DriveKind kind);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DriveKind kind_;
    QColor color_;
};

} // namespace Pelloran
