#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/ColorScheme.h"

#include <QtCore/QObject>
#include <QtGui/QColor>

#include <functional>

class QPainter;
class QRectF;
class QWidget;

namespace Pelloran {

// The soft highlight behind a tray panel row while the pointer is over it:
// a rounded rectangle that fades in and out with the quick spring. The row
// draws it over its whole rectangle, which reaches 8 points past its content
// on either side, so the highlight overhangs the content without moving it.
class MenuHover : public QObject {
public:
    static constexpr double overhang = 8;

    // `hoveredChanged` hears every change of the flag (the row shows its
    // actions on it).
    MenuHover(QWidget* row, double radius, ColorScheme scheme, std::function<void(bool)> hoveredChanged);

    bool hovered() const { return hovered_; }
    // Sets the flag as the pointer would (tests and render runs use it).
    void setHovered(bool hovered, bool animated = true);
    void setColorScheme(ColorScheme scheme) { scheme_ = scheme; }
    double radius() const { return radius_; }
    // The highlight's opacity at this moment, 0 to 1.
    double amount() const { return amount_.value(); }

    // The fill: white at 7 % on dark, a near-black violet at 6 % on light.
    static QColor fill(ColorScheme scheme);
    // Draws the highlight at its present opacity into the rectangle.
    void paint(QPainter& painter, const QRectF& rect) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* row_;
    double radius_;
    ColorScheme scheme_;
    std::function<void(bool)> hoveredChanged_;
    bool hovered_ = false;
    AnimatedValue amount_;
};

} // namespace Pelloran
