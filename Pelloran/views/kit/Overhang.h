#pragma once

#include <QtCore/QMarginsF>
#include <QtWidgets/QGraphicsEffect>

#include <functional>

class QPainter;

namespace Pelloran {

// Lets a widget draw a little past its own rectangle without taking that room
// in a layout: the glow under a brand button, a focus ring around a button,
// the end tick of a full rail. Layouts place the widget by its own rectangle,
// so it lines up with its neighbours; what it draws outside falls on the
// parent (and, as a shadow does, over neighbours painted before it).
//
// `behind` paints before the widget, `over` after it; both get the painter in
// the widget's coordinates and the widget's rectangle. Nothing they paint
// reaches past the margins.
class Overhang : public QGraphicsEffect {
public:
    using Paint = std::function<void(QPainter&, const QRectF& widgetRect)>;

    Overhang(QWidget* widget, Paint behind, Paint over);

    QMarginsF margins() const { return margins_; }
    // How far the widget draws past its rectangle, in whole points: the
    // margins of its overhang, none without one. What holds it keeps that
    // room, or it is cut at its edges.
    static QMargins of(const QWidget& widget);
    // How far past the widget's rectangle the painting may reach.
    void setMargins(const QMarginsF& margins);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    Paint behind_;
    Paint over_;
    QMarginsF margins_;
};

} // namespace Pelloran
