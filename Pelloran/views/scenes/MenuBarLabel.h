#pragma once

#include "Pelloran/views/window/WindowModel.h"

#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <cstdint>
#include <functional>
#include <optional>

class QSystemTrayIcon;

namespace Pelloran {

class Prefs;

// The application's item in the desktop's tray: the logo, the health score
// of the computer's own drive when the user wants it, and a warning triangle
// when a drive needs attention. A click on it opens the tray panel. It opens
// the main window when a link or a command names a drive, and shows or hides
// the plug-in card when a drive arrives.
class MenuBarLabel : public QObject {
public:
    struct Actions {
        std::function<void()> openMainWindow; // shows the Dock icon first, then opens or raises "main"
        std::function<void(const DriveSummary&)> showArrival;
        std::function<void()> hideArrival;
        // A click on the icon: opens or closes the tray panel beside the
        // icon (its rectangle, none when the desktop does not tell it).
        // Left empty, a click opens the main window.
        std::function<void(const std::optional<QRect>& icon)> togglePanel;
    };

    // The icon's parts, in points.
    struct IconLayout {
        double width = 22;
        double textWidth = 0;
        bool hasText = false;
        bool hasTriangle = false;
    };
    static IconLayout iconLayout(std::optional<std::int64_t> score, bool attention);
    // The icon in one colour on clear, 16 pt high, at the given device pixel
    // ratio. The menu bar of a Mac tints a black template; a tray here does
    // not, so the label draws it in the desktop's text colour.
    static QImage icon(std::optional<std::int64_t> score, bool attention, const QColor& color,
                       double devicePixelRatio = 2);

    // A drive needs attention: the worst drive's tier is watch to failed.
    static bool attention(const std::optional<DriveSummary>& worst);

    MenuBarLabel(WindowModel& model, Prefs& prefs, Actions actions, QObject* parent = nullptr);
    ~MenuBarLabel() override;

    std::optional<std::int64_t> shownScore() const;
    std::optional<std::int64_t> internalScore() const;
    bool needsAttention() const;
    // The name screen readers and the tooltip give.
    QString accessibleName() const;
    QSystemTrayIcon* trayIcon() const { return tray_; }
    // Puts the icon in the desktop's tray when the desktop has one; whether it did.
    bool showInTray();
    // The desktop has a tray to show the icon in (asked of Qt, which asks the
    // session bus for a StatusNotifier host, else the X display for a tray).
    static bool trayAvailable();

    // What a click on the icon does (the tray calls this on a click).
    void activated();

    // Rebuilds the icon and reacts to request and arrival changes.
    void modelChanged();

private:
    void arrivalChanged();

    WindowModel& model_;
    Prefs& prefs_;
    Actions actions_;
    QSystemTrayIcon* tray_ = nullptr;
    std::int64_t driveRequests_;
    std::optional<WindowModel::Arrival> arrival_;
    std::uint64_t prefsObserver_ = 0;
    // What the icon and its tooltip were drawn from: most changes of the
    // model leave both as they are, and each new icon goes out to the tray.
    struct Shown {
        std::optional<std::int64_t> score;
        bool attention = false;
        QRgb color = 0;
        QString name;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;
};

} // namespace Pelloran
