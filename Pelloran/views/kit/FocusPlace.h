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
// A control is found again by the way down to it. At each level a widget is
// known by its class, its object name and the name it is announced by (a
// button's words), and by its rank among its siblings known alike: most
// controls have no object name, and a sibling of the same class is another
// control, however the blocks around it come and go. A control whose words
// changed is found by its rank among the siblings of its class and name only
// while their number is the same; else it is not found.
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
        QString kind;  // the class
        QString name;  // the object name
        QString label; // the accessible name
        int rank = 0;      // among the siblings alike in class, name and label
        int kindRank = 0;  // among the siblings alike in class and name
        int kindCount = 0; // how many siblings are alike in class and name
    };
    std::vector<Step> steps_;
};

// A block built in another's place takes its place in the keyboard's order:
// Qt puts the controls of a widget added to a window after every control the
// window has, so a rebuilt card's buttons would be reached last. Moves the
// controls inside `replacement` to stand, in their own order, where those of
// `old` stand now (both in one window, `old` not yet taken out of it).
void takeTabPlace(QWidget& replacement, const QWidget& old);

// The first control inside `root` that Tab stops at now, in the keyboard's order; none when there is none.
QWidget* firstTabStop(const QWidget& root);

} // namespace Pelloran
