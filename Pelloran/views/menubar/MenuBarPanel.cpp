/*
 * Wraps the tray panel's content in a widget, fills in the hooks a caller left empty, and tells
 * the store when someone is looking. Opening the main window and quitting take the same path: the
 * window held in the shared PanelWindow closes first, then the caller's hook runs. Show and hide
 * events add and remove one live viewer on the store, kept in step by a flag that the destructor
 * reads as well. Questions about size go straight to the content.
 */
#include "Pelloran/views/menubar/MenuBarPanel.h"

#include "Pelloran/views/menubar/MenuBarScanLine.h"
#include "Pelloran/views/menubar/PanelWindow.h"
#include "Pelloran/views/menubar/PanelWindowReader.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/views/window/RenderRun.h"

#include <QtWidgets/QVBoxLayout>

namespace Pelloran {

MenuBarPanel::MenuBarPanel(DriveStore& store, ColorScheme scheme, Actions actions, QWidget* parent)
    : QWidget(parent), store_(store), actions_(std::move(actions)), panelWindow_(std::make_shared<PanelWindow>())
{
    setObjectName(QStringLiteral("menuBarPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    MenuBarPanelContent::Actions contentActions;
    contentActions.openMain = [this] { openMain(); };
    contentActions.quit = [this] { quit(); };
    contentActions.rowHooks = actions_.rowHooks;
    // A hook the caller supplied is kept; the defaults here and below stand in for empty ones.
    if (!contentActions.rowHooks.scanLine) {
        contentActions.rowHooks.scanLine = [](const DriveKit::SurfaceScan::Result& result, const Palette& palette,
                                              QWidget* holder) -> QWidget* { return new MenuBarScanLine(result, palette, holder); };
    }
    contentActions.scanRunning = actions_.scanRunning;
    if (!contentActions.scanRunning) {
        // The lambda holds the store by reference, as the panel itself does, so the store must
        // outlive the panel.
        contentActions.scanRunning = [&store](const DriveSummary& drive) { return store.isScanningOverUSB(drive); };
    }
    contentActions.showScanTests = actions_.showScanTests;
    if (!contentActions.showScanTests) contentActions.showScanTests = [&store] { store.scanSession().requestShow(); };
    contentActions.now = actions_.now;
    content_ = new MenuBarPanelContent(store_, scheme, std::move(contentActions), this);
    column->addWidget(content_);
    // Behind the content: the reader that learns the panel's window.
    if (!RenderRun::active()) {
        auto* reader = new PanelWindowReader(panelWindow_, this);
        reader->lower();
    }
}

MenuBarPanel::~MenuBarPanel()
{
    // Once this destructor has run, a hide from QWidget's own destructor no longer reaches
    // hideEvent below. A panel destroyed while on screen therefore gives its viewer back here.
    if (viewing_) store_.removeLiveViewer();
}

void MenuBarPanel::openMain()
{
    closeWindow();
    if (actions_.openMainWindow) actions_.openMainWindow();
}

void MenuBarPanel::quit()
{
    closeWindow();
    if (actions_.quit) actions_.quit();
}

void MenuBarPanel::closeWindow()
{
    // Nothing to close for a panel never put in a window, or drawn off screen.
    if (QWidget* window = panelWindow_->window()) window->close();
}

void MenuBarPanel::setHeightLimit(std::optional<int> height) { content_->setHeightLimit(height); }

int MenuBarPanel::heightForWidth(int width) const { return content_->heightForWidth(width); }

QSize MenuBarPanel::sizeHint() const { return content_->sizeHint(); }

void MenuBarPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A repeated show event must not add a second viewer, since one hide takes back just one.
    if (viewing_) return;
    viewing_ = true;
    store_.addLiveViewer();
}

void MenuBarPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!viewing_) return;
    viewing_ = false;
    store_.removeLiveViewer();
}

} // namespace Pelloran
