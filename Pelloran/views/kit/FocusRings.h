#pragma once

#include "Pelloran/views/kit/ButtonLook.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <unordered_map>
#include <vector>

class QKeyEvent;
class QPainter;
class QWidget;

namespace Pelloran {

// The keyboard focus ring of every control, drawn one way. A control says
// where its ring runs; the ring is drawn while the control holds the focus
// and that focus came from the keyboard: Tab, Shift-Tab, an arrow key or a
// shortcut moved it there, or a key was pressed while it was there. A click
// that gives a control the focus shows no ring, and a window that gives the
// focus back (after a menu, or on coming to the front) shows the ring again
// only where it was shown.
//
// The ring is not painted by the control: it is drawn over the window, or
// over the scrolled page that holds the control, above the control's own
// parents, so a parent that fits its controls closely never cuts it.
class FocusRings : public QObject {
public:
    // Where a control's ring runs, in the control's coordinates, at this moment.
    using Place = std::function<FocusRing()>;

    // The control shows the ring `place` gives while it holds the keyboard's
    // focus, for as long as the control lives.
    static void add(QWidget& control, Place place);
    // Whether the control has a ring of its own.
    static bool hasRing(const QWidget& control);
    // Its ring moved inside it (a shape that grows, shrinks or slides): drawn again where it runs now.
    static void moved(const QWidget& control);
    // Whether the control's ring is drawn now.
    static bool isShown(const QWidget& control);
    // The widget that draws the ring now, over the window or the scrolled
    // page; none while no ring is shown.
    static QWidget* drawing();

    // Draws a ring: the overlay does, and so do the pictures of render runs
    // that show a control as focused.
    static void paint(QPainter& painter, const FocusRing& ring);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusRings();
    static FocusRings& shared();

    void focusCameIn(QWidget& widget, Qt::FocusReason reason);
    void keyPressed(const QKeyEvent& event);
    void refresh();
    void follow(QWidget* target);
    void place();

    std::unordered_map<const QWidget*, Place> places_;
    // Whether the last key or button the person pressed was a key.
    bool keyboardLast_ = false;
    // The control whose focus came from the keyboard; it keeps that while
    // its window gives its focus back.
    QPointer<QWidget> keyboardFocus_;
    // The control whose ring is drawn, and it and its parents up to the
    // overlay's, whose moves move the ring (only compared, never read).
    QPointer<QWidget> target_;
    std::vector<const QObject*> watched_;
    QPointer<QWidget> overlay_;
};

} // namespace Pelloran
