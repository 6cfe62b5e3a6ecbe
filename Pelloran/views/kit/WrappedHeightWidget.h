#pragma once

#include <QtWidgets/QWidget>

namespace Pelloran {

// A widget whose layout holds wrapping text, and which is as tall as that
// text needs at the width it was given. Layouts that size their content by
// its hints (a card, a page fitted to its content) then give it every line
// instead of one cut short: once its width is known, its hints answer for
// that width, and a new width that changes the lines asks the holder again.
class WrappedHeightWidget : public QWidget {
public:
    using QWidget::QWidget;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int laidOutWidth_ = -1; // the width last given; none before the first layout
};

} // namespace Pelloran
