#include "Pelloran/views/menubar/TrayPanelWindow.h"

#include "Pelloran/views/menubar/PanelPlacement.h"
#include "Support/Logger.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QVBoxLayout>

#include <chrono>

namespace Pelloran {

namespace {

const Support::Logger& panelLog()
{
    static const Support::Logger logger{"panel"};
    return logger;
}

} // namespace

TrayPanelWindow::Environment TrayPanelWindow::desktop(std::function<ColorScheme()> scheme)
{
    Environment environment;
    environment.scheme = std::move(scheme);
    environment.availableArea = [](const std::optional<QPoint>& at) {
        QScreen* screen = at ? QGuiApplication::screenAt(*at) : nullptr;
        if (!screen) screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    };
    environment.pointer = [] { return QCursor::pos(); };
    environment.uptime = [] { return Support::SystemClock::shared().uptime(); };
    return environment;
}

TrayPanelWindow::TrayPanelWindow(DriveStore& store, MenuBarPanel::Actions actions, Environment environment, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), store_(store),
      actions_(std::move(actions)), environment_(std::move(environment))
{
    setObjectName(QStringLiteral("trayPanelWindow"));
    setWindowTitle(QStringLiteral("Pelloran"));
    // It holds the keyboard when it opens (Escape closes it) but is no stop
    // of Tab's round: the round goes over its rows and buttons only.
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

TrayPanelWindow::~TrayPanelWindow()
{
    if (panel_) panel_->removeEventFilter(this);
}

void TrayPanelWindow::toggle(const std::optional<QRect>& icon)
{
    if (isVisible()) {
        close();
        return;
    }
    if (lostFocusAt_ && environment_.uptime) {
        const double since = std::chrono::duration<double>(environment_.uptime() - *lostFocusAt_).count();
        lostFocusAt_.reset();
        // The click on the icon took the focus from the open panel, which closed: it stays closed.
        if (since >= 0 && since < reopenGuardSeconds) return;
    }
    open(icon);
}

void TrayPanelWindow::open(const std::optional<QRect>& icon)
{
    icon_ = icon && !icon->isEmpty() ? icon : std::nullopt;
    // A new panel each time: its window reference and live view start afresh,
    // in the colours the application shows now.
    if (panel_) {
        panel_->removeEventFilter(this);
        layout()->removeWidget(panel_);
        panel_->hide();
        panel_->deleteLater();
    }
    const ColorScheme scheme = environment_.scheme ? environment_.scheme() : ColorScheme::light;
    panel_ = new MenuBarPanel(store_, scheme, actions_, this);
    panel_->installEventFilter(this);
    layout()->addWidget(panel_);
    fit();
    show();
    raise();
    activateWindow();
    // The window itself takes the keyboard (Escape closes it): no button shows a focus ring until Tab moves to it.
    setFocus(Qt::ActiveWindowFocusReason);
    panelLog().info("panel opened");
}

void TrayPanelWindow::fit()
{
    if (!panel_) return;
    std::optional<QPoint> at = icon_ ? std::optional<QPoint>(icon_->center()) : std::nullopt;
    if (!at && environment_.pointer) at = environment_.pointer();
    const QRect area = environment_.availableArea ? environment_.availableArea(at) : QRect(0, 0, 1280, 800);
    // Never taller than the screen's room: past it the drive list scrolls, the buttons stay in view.
    panel_->setHeightLimit(area.height());
    const QSize size(MenuBarPanelContent::width, panel_->heightForWidth(MenuBarPanelContent::width));
    setFixedSize(size);
    move(PanelPlacement::place(icon_, area, size));
}

bool TrayPanelWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        if (environment_.focusOnAWindow && !environment_.focusOnAWindow()) {
            // Nobody chose another window: the focus fell to none (a window
            // of the desktop went, the display reverted it). The panel stays
            // and takes the keyboard back, so Escape still closes it.
            panelLog().info("panel kept open: the focus fell to no window");
            QTimer::singleShot(0, this, [this] {
                if (!isVisible()) return;
                activateWindow();
                setFocus(Qt::ActiveWindowFocusReason);
            });
            return QWidget::event(event);
        }
        // Another window took the focus: the panel closes, as a menu does.
        if (environment_.uptime) lostFocusAt_ = environment_.uptime();
        close();
    }
    return QWidget::event(event);
}

bool TrayPanelWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The content grew or shrank (a drive came or went): the window follows.
    if (watched == panel_ && event->type() == QEvent::LayoutRequest) fit();
    return QWidget::eventFilter(watched, event);
}

void TrayPanelWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrayPanelWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    panelLog().info("panel closed");
}

} // namespace Pelloran
