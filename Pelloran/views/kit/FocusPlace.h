#pragma once

#include <QtCore/QString>

#include <vector>

class QWidget;

namespace Pelloran {

// Where the keyboard focus is inside a view that is about to be built again,
// so that the same control of the new view takes it back: a page that
// follows the store rebuilds its blocks, and a person who has tabbed to a
// button keeps their place (and its ring) through it.
//
// A control is found again by the way down to it: at each level the child of
// the same kind and name, at the same place among its parent's children, or
// else the first of that kind and name.
class FocusPlace {
public:
    // The focus as it is now inside `root`; empty when it is elsewhere.
    static FocusPlace inside(const QWidget& root);

    bool empty() const { return steps_.empty(); }
    // Gives the focus to the control at the same place inside `root`. The
    // focus is given the way a program gives it, so its ring shows again
    // when the keyboard had brought it there. False when no such control
    // is there or it takes no focus now.
    bool restore(QWidget& root) const;

private:
    struct Step {
        int index = 0; // among the parent's child widgets
        QString kind;  // the class
        QString name;  // the object name
    };
    std::vector<Step> steps_;
};

} // namespace Pelloran
