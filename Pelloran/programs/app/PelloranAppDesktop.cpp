/*
 * Answers the launch's questions about screens and translucency, and picks the desktop services to
 * suit the machine shown. A simulated machine gets recording objects, the host gets the ones that
 * reach its desktop, and callers use either through the same interfaces.
 */
#include "Pelloran/programs/app/PelloranAppInternal.h"

#include "Platform/Paths.h"
#include "Platform/desktop/X11Desktop.h"
#include "Platform/login/AutostartLoginItem.h"
#include "Platform/login/RecordingLoginItem.h"
#include "Platform/notifications/FreedesktopNotifications.h"
#include "Platform/notifications/RecordingNotifications.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace Pelloran::PelloranAppParts {

std::optional<QRect> primaryScreenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->availableGeometry();
}

std::vector<std::pair<QRect, QRect>> screenAreas()
{
    std::vector<std::pair<QRect, QRect>> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Putting the primary screen in first and skipping it by pointer in the loop lists it once;
    // with no screen at all the result is empty.
    if (primary) screens.emplace_back(primary->geometry(), primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) screens.emplace_back(screen->geometry(), screen->availableGeometry());
    }
    return screens;
}

bool drawsTranslucency()
{
    // On an X display without a compositing manager nothing translucent is
    // drawn (a transparent pixel shows black): the panels take their plain forms.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return true;
    // When the display gives no answer, compositing is assumed.
    return Platform::X11Desktop::compositing().value_or(true);
}

DesktopServices DesktopServices::forMachine(const Platform::Machine& machine, const std::filesystem::path& program)
{
    DesktopServices services;
    if (machine.isSimulated()) {
        services.loginItem = std::make_unique<Platform::RecordingLoginItem>();
        services.recordedNotifications = std::make_unique<Platform::RecordingNotifications>();
        // A borrowed pointer to what the line above owns. Moving the struct keeps it valid, as the
        // object stays where it is on the heap; replacing the owner would leave it dangling.
        services.notifications = services.recordedNotifications.get();
    } else {
        services.loginItem = std::make_unique<Platform::AutostartLoginItem>(program, Platform::Paths::autostartFolder());
        services.permission =
            std::make_unique<NotificationPermission>(std::make_shared<Platform::FreedesktopNotifications>());
        services.notifications = services.permission.get();
    }
    // On the host this stays null, which leaves the choice of opener to the settings page.
    if (machine.isSimulated()) services.notificationSettings = std::make_unique<RecordingNotificationSettings>();
    return services;
}

} // namespace Pelloran::PelloranAppParts
