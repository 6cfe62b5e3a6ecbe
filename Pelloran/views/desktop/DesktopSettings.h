#pragma once

#include "Pelloran/views/kit/ColorScheme.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtDBus/QDBusVariant>

#include <cstdint>
#include <optional>

class QPalette;

namespace Pelloran {

// What the desktop asks of the application's look: its colour scheme (what
// the "System" appearance follows) and whether it wants animations at all
// (GNOME's "enable-animations"; off means reduce motion). Both come from the
// desktop's settings portal on the session bus (org.freedesktop.portal.Settings:
// "color-scheme" of "org.freedesktop.appearance", "enable-animations" of
// "org.gnome.desktop.interface"), asked without waiting and then followed
// through the portal's SettingChanged signal. Where the portal gives no
// colour preference (no portal, no answer, or "no preference") the scheme is
// read from the application palette's window colour, and followed when the
// palette changes; without an answer on animations they stay on.
// Main thread only.
class DesktopSettings : public QObject {
    Q_OBJECT

public:
    // The portal's "color-scheme" values: 0, 1 and 2.
    enum class Preference { none, dark, light };

    // Asks the portal of the bus at `busAddress`; none: the session bus.
    explicit DesktopSettings(std::optional<QString> busAddress = std::nullopt, QObject* parent = nullptr);
    ~DesktopSettings() override;

    ColorScheme colorScheme() const;
    bool animationsEnabled() const { return animationsEnabled_; }
    // Whether the portal has answered the colour question (true or not).
    bool colorAnswered() const { return colorAnswered_; }

    // The scheme for a portal preference, else for the palette's window colour.
    static ColorScheme schemeFor(std::optional<Preference> preference, const QPalette& palette);
    // The preference a portal value stands for; none for a value the portal does not define.
    static std::optional<Preference> preferenceFromPortal(std::uint32_t value);

signals:
    // The colour scheme or the animation setting changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& group, const QString& key);
    void apply(const QString& group, const QString& key, const QVariant& value);
    void update(std::optional<Preference> preference, bool animations);

    QString connectionName_;
    std::optional<Preference> preference_;
    bool colorAnswered_ = false;
    bool animationsEnabled_ = true;
    ColorScheme shown_;
};

} // namespace Pelloran
