#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/OKLab.h"
#include "Pelloran/views/kit/PaintCache.h"

#include <QtWidgets/QWidget>

class QPainter;

namespace Pelloran {

// The window's tinted background: the theme's window colour, the sky
// backdrop, a glow in the selected drive's signal colour over the top left
// and a faint orange glow in the bottom right. A new tint eases in with the
// smooth spring.
class WindowBackground : public QWidget {
public:
    WindowBackground(OKLab signal, ColorScheme scheme, QWidget* parent = nullptr);

    void setSignal(OKLab signal);
    void setColorScheme(ColorScheme scheme);
    OKLab signal() const { return signal_; }

    // Where the sky lies (its top-left corner off the window's) and how strongly it shows.
    static constexpr QRectF skyFrame{-90, -70, 1300, 1140};
    static double skyOpacity(ColorScheme scheme);

    // Paints the background for a given tint into an area of the given size.
    static void paint(QPainter& painter, const QSizeF& size, const QColor& signal, ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OKLab from_;
    OKLab signal_;
    ColorScheme scheme_;
    AnimatedValue blend_;
    PaintCache settled_; // the background once its tint has eased in
};

} // namespace Pelloran
