#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QPainterPath;

namespace Pelloran {

// The application's logo as a filled shape.
class FalconLogo : public QWidget {
public:
    explicit FalconLogo(const QColor& color, QWidget* parent = nullptr);

    // The logo outline scaled uniformly to fit the rectangle and centred in it, unflipped.
    static QPainterPath fittedPath(const QRectF& rect);

    void setColor(const QColor& color);
    QSize sizeHint() const override { return QSize(37, 25); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

} // namespace Pelloran
