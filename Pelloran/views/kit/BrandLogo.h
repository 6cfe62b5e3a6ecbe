#pragma once

#include <QtWidgets/QWidget>

namespace Pelloran {

// The logo filled with the brand gradient, violet through pink to orange,
// from the top-leading to the bottom-trailing corner of its rectangle, the
// outline's holes left open (even-odd). The same in both themes.
class BrandLogo : public QWidget {
public:
    BrandLogo(double width, double height, QWidget* parent = nullptr);

    static void paint(QPainter& painter, const QRectF& rect);

    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize size_;
};

} // namespace Pelloran
