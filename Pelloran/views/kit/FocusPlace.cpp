#include "Pelloran/views/kit/FocusPlace.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace Pelloran {

namespace {

std::vector<QWidget*> childWidgets(const QWidget& parent)
{
    std::vector<QWidget*> widgets;
    for (QObject* child : parent.children()) {
        if (child->isWidgetType()) widgets.push_back(static_cast<QWidget*>(child));
    }
    return widgets;
}

QString kindOf(const QWidget& widget) { return QString::fromLatin1(widget.metaObject()->className()); }

} // namespace

FocusPlace FocusPlace::inside(const QWidget& root)
{
    FocusPlace place;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !root.isAncestorOf(focus)) return place;
    for (QWidget* at = focus; at != &root; at = at->parentWidget()) {
        const auto siblings = childWidgets(*at->parentWidget());
        const auto index = std::find(siblings.begin(), siblings.end(), at) - siblings.begin();
        place.steps_.push_back({static_cast<int>(index), kindOf(*at), at->objectName()});
    }
    std::reverse(place.steps_.begin(), place.steps_.end());
    return place;
}

bool FocusPlace::restore(QWidget& root) const
{
    if (steps_.empty()) return false;
    QWidget* at = &root;
    for (const Step& step : steps_) {
        const auto children = childWidgets(*at);
        const auto same = [&step](const QWidget* child) { return kindOf(*child) == step.kind && child->objectName() == step.name; };
        if (step.index < static_cast<int>(children.size()) && same(children[static_cast<std::size_t>(step.index)])) {
            at = children[static_cast<std::size_t>(step.index)];
            continue;
        }
        const auto found = std::find_if(children.begin(), children.end(), same);
        if (found == children.end()) return false;
        at = *found;
    }
    if (at->focusPolicy() == Qt::NoFocus || !at->isEnabled() || !at->isVisibleTo(&root)) return false;
    at->setFocus(Qt::OtherFocusReason);
    return at->hasFocus();
}

} // namespace Pelloran
