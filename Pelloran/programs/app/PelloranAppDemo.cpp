/*
 * Builds the scan demonstration's window and ties the application's end to its destruction. The
 * dock tile and dock policy are borrowed from the caller, so both must outlive the window.
 */
#include "Pelloran/programs/app/PelloranAppInternal.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/scan/ScanDockTile.h"
#include "Pelloran/views/scanviews/ScanDemo.h"
#include "Pelloran/state/shell/DockPolicy.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

namespace Pelloran::PelloranAppParts {

void openScanDemo(ScanDockTile& tile, DockPolicy& dockPolicy, ColorScheme scheme)
{
    ScanDemoView::Services demoServices;
    demoServices.tile = &tile;
    demoServices.scanRunning = [&dockPolicy] {
        if (dockPolicy.scanRunning()) return;
        dockPolicy.setScanRunning(true);
        dockPolicy.update();
    };
    auto* demo = new ScanDemoView(scheme, demoServices);
    // closeMainWindows() finds its windows by the "main" prefix; another name would leave this one
    // open.
    demo->setObjectName(QStringLiteral("main-demo-scan"));
    demo->setWindowTitle(QString::fromStdString(text("Surface scan demo")));
    demo->setAttribute(Qt::WA_DeleteOnClose);
    // The zero timer puts the quit off until the event loop runs again, after the destruction that
    // signals it.
    QObject::connect(demo, &QObject::destroyed, [] { QTimer::singleShot(0, [] { QApplication::quit(); }); });
    dockPolicy.windowWillOpen();
    demo->show();
    demo->raise();
    demo->activateWindow();
}

} // namespace Pelloran::PelloranAppParts
