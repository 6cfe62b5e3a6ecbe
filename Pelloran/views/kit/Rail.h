#pragma once

#include "Pelloran/views/kit/Palette.h"

#include <QtWidgets/QWidget>

class QPainter;

namespace Pelloran {

class Overhang;

// Paints a rail across the rectangle's width, centred in a 12-pt band. At a
// full fraction the end tick reaches 1 pt past the rectangle's trailing edge.
void paintRail(QPainter& painter, const QRectF& rect, double fraction, const Palette& palette, bool hatched);
// The end tick of a rail across the rectangle.
QRectF tickRect(const QRectF& rect, double fraction);

// A thin horizontal bar filled to a fraction of its width from its leading
// edge (the right in a right-to-left layout), with a tick at the end of the
// fill. Hatched rails are a flat fill in the context colour; others fade in
// from the leading edge. 12 pt high, as wide as it is given; the end tick of
// a full rail sits on the end of the fill and so reaches half its width past
// the rail's trailing edge, painted there without taking layout room.
class Rail : public QWidget {
public:
    Rail(double fraction, const Palette& palette, bool hatched, QWidget* parent = nullptr);

    void setFraction(double fraction);
    void setTheme(const Palette& palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The overhang reaches past the trailing edge, whichever side that is.
    void placeOverhang();

    Overhang* overhang_ = nullptr;
    double fraction_;
    Palette palette_;
    bool hatched_;
};

} // namespace Pelloran
