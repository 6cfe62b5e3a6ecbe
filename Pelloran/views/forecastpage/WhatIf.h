#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/Palette.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <string>

class QLabel;

namespace Pelloran {

class HeaderRow;
class TextBlock;

// The Forecast page's "Write less by" slider: how much less the computer
// would write, 0 % to 60 % in steps of 5 %, on a track of 12 segments with a
// thumb, driven by dragging and the left and right arrow keys; over it the
// years the drive would gain, under it the tick labels and a sentence that
// spells the gain out. The value lives with the page: the slider shows what
// it is given and reports changes through `onChange`.
class WhatIf : public QWidget {
public:
    WhatIf(double value, double gain, const Palette& palette, QWidget* parent = nullptr);

    double value() const { return value_; }
    double gain() const { return gain_; }
    // The page's value and the gain it worked out for it.
    void setValue(double value, double gain);
    // Called with each new value the user picks (only when it differs from the shown one).
    void onChange(std::function<void(double)> write) { write_ = std::move(write); }

    // What the user does, as the track receives it (positions in the track's
    // own space). The slider runs from its leading edge: in a right-to-left
    // layout from the right, where the right arrow lowers the value.
    void dragTo(double x);
    // The arrow keys: true, the key was handled (also at either end).
    bool arrow(bool right);

    // The texts shown: the gain beside the header, the thumb's label, the sentence.
    std::string gainText() const;
    std::string thumbLabel() const;
    std::string sentence() const;
    QWidget* track() const;
    // Where the thumb's left edge stands now, in the track (it slides between
    // steps): at 0 it is centred on the track's leading edge.
    double thumbX() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Track;
    class Ticks;

    void write(double value);
    void refresh();

    double value_;
    double gain_;
    Palette palette_;
    std::function<void(double)> write_;
    HeaderRow* header_ = nullptr;
    Track* track_ = nullptr;
    TextBlock* sentence_ = nullptr;
};

} // namespace Pelloran
