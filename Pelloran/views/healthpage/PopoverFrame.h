#pragma once

#include "Pelloran/views/kit/Palette.h"

#include <QtWidgets/QFrame>

#include <functional>

class QAbstractButton;

namespace Pelloran {

// A small explanation hanging from a button: a raised panel with a hairline
// edge that closes when the pointer presses anywhere else. Pressing the
// button that opened it only closes it, so the button toggles it.
class PopoverFrame : public QFrame {
public:
    // Where it hangs: above the button (its arrow on its bottom edge), or
    // before it (its arrow on its trailing edge).
    enum class Side { above, before };

    PopoverFrame(const Palette& palette, QWidget* anchor);

    // Sizes the panel to its content at a fixed width and shows it by the anchor, kept on its screen.
    void showBy(QWidget& anchor, Side side, int width);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Palette palette_;
};

// Makes the button open the popover `make` builds, or close it when it is open.
void togglesPopover(QAbstractButton& button, std::function<PopoverFrame*()> make, PopoverFrame::Side side, int width);

} // namespace Pelloran
