/*
 * Watches the whole application's events to learn whether the focus came from the keyboard, and
 * keeps one overlay widget that draws the focused control's ring. Key, mouse and focus events
 * update keyboardLast_ and keyboardFocus_; refresh() derives target_ from them, and place() puts
 * the overlay where target_ needs it. Geometry events skip refresh() and go straight to place(),
 * since they change where the ring runs but not who has it.
 */
#include "Pelloran/views/kit/FocusRings.h"

#include "Pelloran/views/kit/Shapes.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

// The ring of the focused control, drawn over everything else in its host.
class RingOverlay : public QWidget {
public:
    explicit RingOverlay(QWidget* host) : QWidget(host)
    {
        // This class has no Q_OBJECT, so its metaobject says QWidget; the object name is what
        // keeps FocusPlace from counting the overlay among a host's unnamed QWidget children.
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    // Shows the ring, given in the host's coordinates.
    void showRing(const FocusRing& ring)
    {
        // The pen is centred on the path, so half its width falls outside the rectangle; the extra
        // point leaves room for antialiasing. With a width of 3, `reach` is 2.5: a ring at (0, 0)
        // sized 100 by 30 gets a box at (-3, -3) sized 106 by 36, and is drawn at (3, 3) inside
        // it.
        const double reach = ring.width / 2 + 1;
        const QRect box = ring.rect.adjusted(-reach, -reach, reach, reach).toAlignedRect();
        ring_ = ring;
        ring_.rect = ring.rect.translated(-QPointF(box.topLeft()));
        setGeometry(box);
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        FocusRings::paint(painter, ring_);
    }

private:
    FocusRing ring_;
};

// Where a control's ring is drawn: over the scrolled page that holds it (so
// the ring scrolls with it and stays inside the page), else over its window.
QWidget* ringHost(QWidget& control)
{
    // The search starts at the parent, so a control that is itself a window has no host and gets
    // no ring. In a scroll area the host is the viewport; a page moved inside it sends a Move
    // event, which makes place() run again.
    QWidget* host = control.parentWidget();
    while (host && !host->isWindow()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(host->parentWidget());
        if (area && area->viewport() == host) return host;
        host = host->parentWidget();
    }
    return host;
}

bool isModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case 0:
        return true;
    default:
        return false;
    }
}

} // namespace

FocusRings::FocusRings() : QObject(QCoreApplication::instance())
{
    // A filter on the application object sees an event before its receiver does, so a Tab press
    // has set keyboardLast_ by the time the focus it moves comes in.
    QCoreApplication::instance()->installEventFilter(this);
}

FocusRings& FocusRings::shared()
{
    // Made on first use, which has to come after the application object exists, as the constructor
    // installs itself there.
    static FocusRings* rings = new FocusRings();
    return *rings;
}

void FocusRings::add(QWidget& control, Place place)
{
    FocusRings& rings = shared();
    const QWidget* key = &control;
    rings.places_[key] = std::move(place);
    // By the time destroyed is emitted the widget part is already gone, so the pointer serves only
    // as a map key here.
    QObject::connect(&control, &QObject::destroyed, &rings, [&rings, key] { rings.places_.erase(key); });
    // A control that already has the focus sends no new FocusIn, so its ring is worked out now.
    if (QApplication::focusWidget() == &control) rings.refresh();
}

bool FocusRings::hasRing(const QWidget& control) { return shared().places_.count(&control) > 0; }

void FocusRings::moved(const QWidget& control)
{
    FocusRings& rings = shared();
    if (rings.target_ == &control) rings.place();
}

bool FocusRings::isShown(const QWidget& control)
{
    const FocusRings& rings = shared();
    return rings.target_ == &control && rings.overlay_ && rings.overlay_->isVisible();
}

QWidget* FocusRings::drawing()
{
    const FocusRings& rings = shared();
    return rings.overlay_ && rings.overlay_->isVisible() ? rings.overlay_.data() : nullptr;
}

void FocusRings::paint(QPainter& painter, const FocusRing& ring)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring.color, ring.width));
    painter.drawPath(continuousRoundedRect(ring.rect, ring.radius));
    painter.restore();
}

bool FocusRings::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        keyPressed(*static_cast<QKeyEvent*>(event));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        keyboardLast_ = false;
        break;
    case QEvent::FocusIn:
        // Focus events also go to the widget's style, which is no widget.
        if (watched->isWidgetType()) focusCameIn(*static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
        break;
    case QEvent::FocusOut:
        // keyboardFocus_ is left as it is, so a window that gives the focus back can still
        // recognise the control that had the ring.
        if (watched == target_) refresh();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::LayoutDirectionChange:
        // The overlay is not in watched_, so the move, resize and show that place() causes on it
        // do not lead back here.
        if (target_ && std::find(watched_.begin(), watched_.end(), watched) != watched_.end()) place();
        break;
    default:
        break;
    }
    return false;
}

void FocusRings::keyPressed(const QKeyEvent& event)
{
    // A shortcut says nothing of where the person looks; a key alone does.
    if (isModifier(event.key()) || (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return;
    keyboardLast_ = true;
    QWidget* focus = QApplication::focusWidget();
    // A key pressed in a control that was clicked brings its ring up without any focus change;
    // further keys in the same control change nothing.
    if (focus && focus != keyboardFocus_) {
        keyboardFocus_ = focus;
        refresh();
    }
}

void FocusRings::focusCameIn(QWidget& widget, Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::MouseFocusReason:
        keyboardFocus_ = nullptr;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        // The focus given back: shown again where it was, or where the keys left it (a menu closed with Return).
        keyboardFocus_ = keyboardFocus_ == &widget || keyboardLast_ ? &widget : nullptr;
        break;
    default:
        // Focus set by the program (restore() in FocusPlace uses OtherFocusReason) lands here, so
        // it shows a ring only if the last input noted was a key.
        keyboardFocus_ = keyboardLast_ ? &widget : nullptr;
        break;
    }
    refresh();
}

void FocusRings::refresh()
{
    QWidget* focus = QApplication::focusWidget();
    // A target has to hold the focus, have got it from the keyboard and be registered in places_;
    // place() relies on the last when it calls at().
    target_ = focus && focus == keyboardFocus_ && places_.count(focus) ? focus : nullptr;
    place();
}

void FocusRings::place()
{
    // The list is rebuilt on each call because a ParentChange may have given the control other
    // parents or another host.
    watched_.clear();
    QWidget* host = target_ ? ringHost(*target_) : nullptr;
    if (!host || !target_->isVisible()) {
        if (overlay_) overlay_->hide();
        return;
    }
    for (QWidget* widget = target_; widget && widget != host; widget = widget->parentWidget()) watched_.push_back(widget);
    watched_.push_back(host);
    // Deleting the overlay clears the QPointer, which makes the next line create one in the new
    // host. A host that is destroyed takes its child overlay along, with the same effect.
    if (overlay_ && overlay_->parentWidget() != host) delete overlay_.data();
    if (!overlay_) overlay_ = new RingOverlay(host);
    // The control is asked again each time, so the ring follows its present shape; the rectangle
    // is then shifted from the control's coordinates to the host's.
    FocusRing ring = places_.at(target_)();
    ring.rect.translate(target_->mapTo(host, QPointF(0, 0)));
    static_cast<RingOverlay*>(overlay_.data())->showRing(ring);
}

} // namespace Pelloran
