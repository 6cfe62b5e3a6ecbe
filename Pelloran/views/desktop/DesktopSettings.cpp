/*
 * Follows the desktop's colour scheme and animation setting through the settings portal on D-Bus,
 * with the application's palette as the fallback for the scheme. The constructor subscribes to
 * changes and then asks for both values without waiting. Answers and change signals take the same
 * path through unwrapped() and apply() to update(), which emits changed() only when the resulting
 * scheme or the animation setting differs. Palette changes reach update() through the event
 * filter.
 */
#include "Pelloran/views/desktop/DesktopSettings.h"

#include "Support/Logger.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <atomic>

namespace Pelloran {

namespace {

const Support::Logger& desktopLog()
{
    static const Support::Logger logger{"desktop"};
    return logger;
}

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The portal wraps a value in a variant, and its older Read method wraps that again.
QVariant unwrapped(QVariant value)
{
    // An answer that holds 1 in a variant within a variant takes two rounds to become the plain 1.
    // Other values pass through unchanged, and the loop stops after four layers.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>();
         ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

QDBusConnection connection(const QString& name)
{
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

} // namespace

DesktopSettings::DesktopSettings(std::optional<QString> busAddress, QObject* parent)
    : QObject(parent), shown_(schemeFor(std::nullopt, QGuiApplication::palette()))
{
    if (busAddress) {
        static std::atomic<int> serial{0};
        // The serial number keeps names apart: connecting again under a used name would return the
        // old connection, and the first object destroyed would close it for both.
        connectionName_ = QStringLiteral("pelloran-desktop-settings-%1").arg(serial++);
        QDBusConnection::connectToBus(*busAddress, connectionName_);
    }
    // Installed before the early return below, so palette changes are followed even without a bus.
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
    QDBusConnection bus = connection(connectionName_);
    if (!bus.isConnected()) return;
    // The slot's variant argument is matched by its registered type, which
    // Qt registers only on first use.
    qRegisterMetaType<QDBusVariant>();
    // Subscribing comes before reading, so a change made between the two is not missed.
    if (!bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(settingChanged(QString, QString, QDBusVariant)))) {
        desktopLog().error("the desktop's setting changes cannot be followed: {}",
                            bus.lastError().message().toStdString());
    }
    read(appearanceGroup, colorSchemeKey);
    read(interfaceGroup, animationsKey);
}

DesktopSettings::~DesktopSettings()
{
    // Only the object's own connection is closed; the session bus is shared with the rest of the
    // process.
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

ColorScheme DesktopSettings::colorScheme() const { return schemeFor(preference_, QGuiApplication::palette()); }

ColorScheme DesktopSettings::schemeFor(std::optional<Preference> preference, const QPalette& palette)
{
    if (preference == Preference::dark) return ColorScheme::dark;
    if (preference == Preference::light) return ColorScheme::light;
    // No stated preference: the desktop's own palette tells, by its window's lightness.
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? ColorScheme::dark : ColorScheme::light;
}

std::optional<DesktopSettings::Preference> DesktopSettings::preferenceFromPortal(std::uint32_t value)
{
    switch (value) {
    case 0: return Preference::none;
    case 1: return Preference::dark;
    case 2: return Preference::light;
    default: return std::nullopt;
    }
}

void DesktopSettings::read(const QString& group, const QString& key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    // The watcher is a child of this object, so destroying the object early drops the pending
    // answer.
    auto* watcher = new QDBusPendingCallWatcher(connection(connectionName_).asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        // Set ahead of the error check, so a failed read counts as answered too.
        if (group == appearanceGroup) colorAnswered_ = true;
        // No portal, or a portal without the setting: the fallbacks stand.
        if (reply.isError()) return;
        apply(group, key, unwrapped(QVariant::fromValue(reply.value())));
    });
}

void DesktopSettings::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    apply(group, key, unwrapped(value.variant()));
}

// A colour value that is not a number clears the preference, while an animation value that is not
// a bool is ignored.
void DesktopSettings::apply(const QString& group, const QString& key, const QVariant& value)
{
    if (group == appearanceGroup && key == colorSchemeKey) {
        bool ok = false;
        const uint number = value.toUInt(&ok);
        update(ok ? preferenceFromPortal(number) : std::nullopt, animationsEnabled_);
    } else if (group == interfaceGroup && key == animationsKey && value.userType() == QMetaType::Bool) {
        update(preference_, value.toBool());
    }
}

void DesktopSettings::update(std::optional<Preference> preference, bool animations)
{
    // Stored first because colorScheme() reads it, and kept even when nothing is emitted: going
    // from no preference to dark on a dark palette leaves the scheme as it was.
    preference_ = preference;
    const ColorScheme scheme = colorScheme();
    if (scheme == shown_ && animations == animationsEnabled_) return;
    shown_ = scheme;
    animationsEnabled_ = animations;
    emit changed();
}

bool DesktopSettings::eventFilter(QObject* watched, QEvent* event)
{
    // The palette speaks for the desktop only while the portal states no preference.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        // Passing the current values back leaves the palette as the only thing that can alter the
        // scheme.
        update(preference_, animationsEnabled_);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Pelloran
