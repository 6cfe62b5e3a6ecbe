#pragma once

#include <QtCore/Qt>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QWidget>

namespace Pelloran {

// A row or column laid out the way the widget's layouts are described: the
// same spacing between every two neighbours (spacers included), spacers that
// take what is left but never less than their minimum, and items placed at
// the stack's alignment unless they fill the cross direction. A stack laid
// out at the platform's default spacing puts no space beside a spacer, so
// such a row of parts parted by a spacer is a stack of spacing 0.
class Stack {
public:
    enum class Axis { vertical, horizontal };

    // Lays out `owner` when given, else builds a layout to nest in another stack.
    Stack(Axis axis, double spacing, Qt::Alignment alignment, QWidget* owner = nullptr);

    QBoxLayout* layout() const { return layout_; }

    // An item at its own size, at the stack's alignment across.
    QWidget* add(QWidget* widget);
    // An item at its own size, at another alignment across.
    QWidget* add(QWidget* widget, Qt::Alignment alignment);
    // An item that fills the stack across (texts, cells that take every width offered).
    QWidget* fill(QWidget* widget, int stretch = 0);
    void add(QLayout* inner, int stretch = 0);
    // Room that grows, at least `minimum` points.
    void spacer(double minimum);
    // A fixed gap in place of the spacing before the next item.
    void gap(double points);

private:
    void beforeItem();

    Axis axis_;
    double spacing_;
    Qt::Alignment alignment_;
    QBoxLayout* layout_;
    bool empty_ = true;
    bool gapPending_ = false;
};

} // namespace Pelloran
