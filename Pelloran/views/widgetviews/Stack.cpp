/*
 * Wraps a box layout whose own margins and spacing are zero and puts in every space by hand.
 * beforeItem runs ahead of each widget, inner layout and spacer, and adds the spacing unless the
 * item is the first or a gap has just been set. The flags empty_ and gapPending_ carry that from
 * call to call, so calls must be made in the order the items are to stand.
 */
#include "Pelloran/views/widgetviews/Stack.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QWidget>

#include <cmath>

namespace Pelloran {

Stack::Stack(Axis axis, double spacing, Qt::Alignment alignment, QWidget* owner)
    : axis_(axis), spacing_(spacing), alignment_(alignment)
{
    layout_ = axis == Axis::vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(owner))
                                     : static_cast<QBoxLayout*>(new QHBoxLayout(owner));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void Stack::beforeItem()
{
    // At a spacing of 8, two items stand 8 apart; with gap(4) called between them nothing is added
    // here and they stand 4 apart.
    if (!empty_ && !gapPending_ && spacing_ > 0) layout_->addSpacing(static_cast<int>(std::lround(spacing_)));
    empty_ = false;
    gapPending_ = false;
}

QWidget* Stack::add(QWidget* widget) { return add(widget, alignment_); }

QWidget* Stack::add(QWidget* widget, Qt::Alignment alignment)
{
    beforeItem();
    // Only the cross-axis part of the alignment places the item.
    const Qt::Alignment across = axis_ == Axis::vertical ? (alignment & Qt::AlignHorizontal_Mask)
                                                         : (alignment & Qt::AlignVertical_Mask);
    layout_->addWidget(widget, 0, across);
    return widget;
}

QWidget* Stack::fill(QWidget* widget, int stretch)
{
    beforeItem();
    layout_->addWidget(widget, stretch);
    return widget;
}

void Stack::add(QLayout* inner, int stretch)
{
    beforeItem();
    layout_->addLayout(inner, stretch);
}

void Stack::spacer(double minimum)
{
    // A spacer gets the spacing too: at a spacing of 6, spacer(0) between two items still leaves 6
    // + 6 = 12 points.
    beforeItem();
    const int length = static_cast<int>(std::lround(minimum));
    if (axis_ == Axis::vertical) {
        layout_->addSpacerItem(new QSpacerItem(0, length, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    } else {
        layout_->addSpacerItem(new QSpacerItem(length, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    }
}

void Stack::gap(double points)
{
    // Ahead of the first item no space is put in. Two gaps in a row add up.
    if (!empty_) layout_->addSpacing(static_cast<int>(std::lround(points)));
    gapPending_ = true;
}

} // namespace Pelloran
