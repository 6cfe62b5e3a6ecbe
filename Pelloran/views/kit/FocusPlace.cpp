/*
 * Records the path from a view's root down to the focused widget, walks the same path in a rebuilt
 * view, and moves rebuilt controls to the old ones' position in the Tab order. FocusPlace::inside
 * has to run while the old widget still holds the focus. It keeps strings and numbers but no
 * widget pointers, so the old tree may be gone by the time restore runs. takeTabPlace and
 * firstTabStop instead read the window's live focus chain through tabChain.
 */
#include "Pelloran/views/kit/FocusPlace.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <iterator>

namespace Pelloran {

namespace {

// Direct children only, in the order of children(): the order they were added until raise() or
// lower() changes it. The ranks in a Step count along this order.
std::vector<QWidget*> childWidgets(const QWidget& parent)
{
    std::vector<QWidget*> widgets;
    for (QObject* child : parent.children()) {
        if (child->isWidgetType()) widgets.push_back(static_cast<QWidget*>(child));
    }
    return widgets;
}

// A class without Q_OBJECT reports the name of its nearest base that has it, so two such classes
// can count as one kind.
QString kindOf(const QWidget& widget) { return QString::fromLatin1(widget.metaObject()->className()); }

// The siblings among `widgets` that `alike` holds for, in their order.
template <typename Alike>
std::vector<QWidget*> alikeOnes(const std::vector<QWidget*>& widgets, Alike alike)
{
    std::vector<QWidget*> found;
    std::copy_if(widgets.begin(), widgets.end(), std::back_inserter(found), alike);
    return found;
}

int rankOf(const std::vector<QWidget*>& widgets, const QWidget* widget)
{
    return static_cast<int>(std::find(widgets.begin(), widgets.end(), widget) - widgets.begin());
}

// The widgets of `window`'s keyboard order, from the first after the window.
std::vector<QWidget*> tabChain(QWidget& window)
{
    std::vector<QWidget*> chain;
    for (QWidget* at = window.nextInFocusChain(); at && at != &window; at = at->nextInFocusChain()) {
        chain.push_back(at);
    }
    return chain;
}

bool takesFocus(const QWidget& widget) { return widget.focusPolicy() != Qt::NoFocus; }

// Whether `widget` is `root` or lies inside it.
bool within(const QWidget& root, const QWidget* widget) { return widget == &root || root.isAncestorOf(widget); }

} // namespace

FocusPlace FocusPlace::inside(const QWidget& root)
{
    FocusPlace place;
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf is false for `root` itself, so a focused root gives an empty place. The check
    // also ensures that the climb below meets `root` before the parents run out.
    if (!focus || !root.isAncestorOf(focus)) return place;
    for (QWidget* at = focus; at != &root; at = at->parentWidget()) {
        Step step{kindOf(*at), at->objectName(), at->accessibleName()};
        const auto siblings = childWidgets(*at->parentWidget());
        const auto ofKind = alikeOnes(siblings, [&step](const QWidget* sibling) {
            return kindOf(*sibling) == step.kind && sibling->objectName() == step.name;
        });
        const auto labelled = alikeOnes(ofKind, [&step](const QWidget* sibling) { return sibling->accessibleName() == step.label; });
        // With three unnamed buttons "Edit", "Delete", "Edit" and the focus on the last, `rank` is
        // 1 (second of two "Edit"), `kindRank` is 2 and `kindCount` is 3.
        step.rank = rankOf(labelled, at);
        step.kindRank = rankOf(ofKind, at);
        step.kindCount = static_cast<int>(ofKind.size());
        place.steps_.push_back(std::move(step));
    }
    // The climb went from the control up; restore goes from the root down.
    std::reverse(place.steps_.begin(), place.steps_.end());
    return place;
}

bool FocusPlace::restore(QWidget& root) const
{
    if (steps_.empty()) return false;
    QWidget* at = &root;
    for (const Step& step : steps_) {
        const auto ofKind = alikeOnes(childWidgets(*at), [&step](const QWidget* child) {
            return kindOf(*child) == step.kind && child->objectName() == step.name;
        });
        const auto labelled = alikeOnes(ofKind, [&step](const QWidget* child) { return child->accessibleName() == step.label; });
        // If "Stop" was the second of two buttons and now reads "Pause", no label matches but the
        // count is still 2, so `kindRank` 1 finds it. If some siblings still carry the label but
        // too few for `rank`, the search gives up instead of guessing.
        if (step.rank < static_cast<int>(labelled.size())) {
            at = labelled[static_cast<std::size_t>(step.rank)];
        } else if (labelled.empty() && static_cast<int>(ofKind.size()) == step.kindCount) {
            // Its words changed (a title that follows what the button starts): the same rank among the same ones.
            at = ofKind[static_cast<std::size_t>(step.kindRank)];
        } else {
            return false;
        }
    }
    // Visibility is asked relative to `root`, so a view that is not shown itself yet does not rule
    // the control out.
    if (at->focusPolicy() == Qt::NoFocus || !at->isEnabled() || !at->isVisibleTo(&root)) return false;
    at->setFocus(Qt::OtherFocusReason);
    return at->hasFocus();
}

void takeTabPlace(QWidget& replacement, const QWidget& old)
{
    QWidget* window = replacement.window();
    if (window != old.window()) return;
    const auto chain = tabChain(*window);
    // Where the old block stands: its first control, or the block itself when it has none.
    auto place = std::find_if(chain.begin(), chain.end(), [&old](const QWidget* widget) {
        return old.isAncestorOf(widget) && takesFocus(*widget);
    });
    if (place == chain.end()) place = std::find(chain.begin(), chain.end(), &old);
    // The control before it that stays: the new controls follow it.
    QWidget* previous = nullptr;
    for (auto at = place; at != chain.begin();) {
        --at;
        if (!within(old, *at) && !within(replacement, *at) && takesFocus(**at)) {
            previous = *at;
            break;
        }
    }
    if (!previous) return;
    // `chain` is a copy, so setTabOrder can relink the live order during the loop. From A, old1,
    // old2, B, new1, new2, with A as `previous`, the order becomes A, new1, new2, old1, old2, B. A
    // control with a focus proxy is passed over because setTabOrder would act on the proxy in its
    // stead.
    for (QWidget* control : chain) {
        if (!replacement.isAncestorOf(control) || !takesFocus(*control) || control->focusProxy()) continue;
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

QWidget* firstTabStop(const QWidget& root)
{
    for (QWidget* widget : tabChain(*root.window())) {
        if (root.isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()
            && widget->isVisibleTo(&root)) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace Pelloran
