/*
 * Shows one widget as a frameless desktop window and turns mouse input on it into moves and menu
 * choices. Each new entry, family or scheme is stored first, then rebuild replaces the whole frame
 * from that stored state and watches the new views again. Mouse events reach the window through
 * the filter on those views, where press, move and release share the drag state. Drops and menu
 * choices leave through the callbacks in actions_, each of which may be empty.
 */
#include "PelloranWidget/WidgetWindow.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/widgetviews/WidgetFrame.h"
#include "PelloranWidget/PelloranHealthWidget.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainterPath>
#include <QtGui/QRegion>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

namespace Pelloran {

namespace {

std::string familyTitle(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::systemSmall: return text("widget.size.small");
    case WidgetFamily::systemMedium: return text("widget.size.medium");
    // Large and extra large share one title.
    case WidgetFamily::systemLarge:
    case WidgetFamily::systemExtraLarge: break;
    }
    return text("widget.size.large");
}

} // namespace

WidgetWindow::WidgetWindow(WidgetFamily family, WidgetEnvironment environment, Actions actions)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint), family_(family),
      environment_(std::move(environment)), actions_(std::move(actions))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QString::fromStdString(PelloranHealthWidget::displayName()));
    setFixedSize(WidgetFrame::familySize(family_));
    rebuild();
}

void WidgetWindow::showEntry(const HealthEntry& entry)
{
    entry_ = entry;
    rebuild();
}

void WidgetWindow::setFamily(WidgetFamily family)
{
    if (family == family_) return;
    family_ = family;
    setFixedSize(WidgetFrame::familySize(family_));
    rebuild();
}

void WidgetWindow::setScheme(ColorScheme scheme)
{
    if (scheme == environment_.scheme) return;
    environment_.scheme = scheme;
    rebuild();
}

void WidgetWindow::rebuild()
{
    // Before the first entry there is nothing to draw. A family or scheme set by then is kept in
    // its member and used once showEntry builds the first frame.
    if (!entry_) return;
    // The old views go at once: a drag or click in them must not outlive them.
    delete frame_;
    frame_ = new WidgetFrame(*entry_, family_, environment_, this);
    frame_->move(0, 0);
    frame_->show();
    // Outside the continuous corners nothing belongs to the widget, even
    // where the desktop keeps no transparency.
    const QSize size = WidgetFrame::familySize(family_);
    const QPainterPath outline = continuousRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), WidgetFrame::cornerRadius);
    // The mask is made anew with each frame because its outline follows the family's size.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
    watchChildren();
}

void WidgetWindow::watchChildren()
{
    // The search goes through all nested views, and a fresh frame carries no filters, so this has
    // to follow each rebuild.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

bool WidgetWindow::eventFilter(QObject* watched, QEvent* event)
{
    (void)watched;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Global coordinates stay steady while the window moves under the pointer; local ones
            // would shift with it.
            pressedAt_ = mouse->globalPosition().toPoint();
            startPosition_ = pos();
            dragging_ = false;
        }
        // The press still goes on to the view, so a plain click works as usual.
        return false;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressedAt_ || !(mouse->buttons() & Qt::LeftButton)) return false;
        const QPoint delta = mouse->globalPosition().toPoint() - *pressedAt_;
        // The threshold counts only until the drag begins. With a start distance of 10, a delta of
        // (4, 5) adds up to 9 and stays a click, while (6, 5) adds up to 11 and drags.
        if (!dragging_ && delta.manhattanLength() < QApplication::startDragDistance()) return false;
        dragging_ = true;
        move(startPosition_ + delta);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        pressedAt_.reset();
        if (!dragging_) return false;
        // A drag ends where it was dropped and opens nothing.
        dragging_ = false;
        // The final position is reported once per drag, not on every move.
        if (actions_.moved) actions_.moved(pos());
        return true;
    }
    default: return false;
    }
}

void WidgetWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QString::fromStdString(text("Edit Widget…")), [this] {
        if (actions_.edit) actions_.edit();
    });
    QMenu* sizes = menu.addMenu(QString::fromStdString(text("Size")));
    for (const auto family : PelloranHealthWidget::supportedFamilies()) {
        QAction* action = sizes->addAction(QString::fromStdString(familyTitle(family)), [this, family] {
            if (actions_.resize) actions_.resize(family);
        });
        action->setCheckable(true);
        action->setChecked(family == family_);
    }
    menu.addSeparator();
    menu.addAction(QString::fromStdString(text("Add Widget…")), [this] {
        if (actions_.gallery) actions_.gallery();
    });
    menu.addAction(QString::fromStdString(text("Remove Widget")), [this] {
        if (actions_.remove) actions_.remove();
    });
    // Blocks until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

} // namespace Pelloran
