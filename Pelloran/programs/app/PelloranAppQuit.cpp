#include "Pelloran/programs/app/PelloranAppInternal.h"

#include "Pelloran/state/store/StoreThread.h"
#include "Platform/usbhost/KernelDriverReturn.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace Pelloran::PelloranAppParts {

namespace {

// How long the end of the program waits for work still running on a drive.
constexpr int endingWorkLimitSeconds = 10;

bool isMainWindow(const QWidget* widget) { return widget->objectName().startsWith(QStringLiteral("main")); }

} // namespace

void closeMainWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (isMainWindow(widget)) widget->close();
    }
}

int endAfterDriveWork(ThreadBackgroundWork& background, int status)
{
    // Nothing on a drive is waited for without a bound: every USB device
    // taken over was given up on and given back as the program began to end,
    // and other work (a SMART read of a drive that stopped answering) gets a
    // while before the program ends without it.
    if (!background.idleWithin(std::chrono::seconds(endingWorkLimitSeconds))) {
        appLog().error("work on a drive still ran {} s after the quit; ending without waiting for it",
                       endingWorkLimitSeconds);
        Platform::KernelDriverReturn::giveBackAll();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace Pelloran::PelloranAppParts
