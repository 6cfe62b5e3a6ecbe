#pragma once

#include "Pelloran/views/kit/PaintCache.h"
#include "Pelloran/views/kit/Palette.h"

#include <QtWidgets/QWidget>

class QPainter;

namespace Pelloran {

// The surface every card and panel sits on, in two steps so content can go
// between them: the fill (behind the content) in the panel colour, then the
// 1-pt border (over it), drawn wholly inside the rectangle in a diagonal
// gradient from edgeHi at the top-leading corner to edgeLo at the middle of
// the diagonal and beyond. Continuous corners; no shadow, no clipping.
void paintCardFill(QPainter& painter, const QRectF& rect, const Palette& palette, double radius);
void paintCardBorder(QPainter& painter, const QRectF& rect, const Palette& palette, double radius);

// A container drawn on the card surface: its children lie over the fill and
// under the border. It adds no padding; give it a layout with margins.
class CardSurface : public QWidget {
public:
    explicit CardSurface(const Palette& palette, double radius = 16, QWidget* parent = nullptr);

    void setTheme(const Palette& palette);
    double radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    class Border;

    Palette palette_;
    double radius_;
    Border* border_;
    PaintCache fill_; // laid under a child's every frame
};

} // namespace Pelloran
