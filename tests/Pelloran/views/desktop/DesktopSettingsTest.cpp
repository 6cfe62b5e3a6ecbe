/*
 * Checks how DesktopSettings picks a colour scheme and an animation setting, first through its
 * static functions and then over D-Bus. Each bus test starts a private bus, so the real desktop's
 * settings play no part. FakePortal answers Read calls from its map and sends SettingChanged
 * signals, while the test waits for the settings object to catch up. The portal's values must be
 * in place before the settings object is made, because it reads them at that point.
 */
#include "Pelloran/views/desktop/DesktopSettings.h"

#include "EventLoopWait.h"
#include "Platform/session/PrivateBus.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Pelloran;

namespace {

// The desktop's settings portal, serving what the test puts in it and
// telling of changes as the portal does.
class FakePortal final : public QDBusVirtualObject {
public:
    explicit FakePortal(QDBusConnection bus) : bus_(std::move(bus)) {}

    // Keyed by group and key. A pair that is absent is answered with an error, not with an empty
    // value.
    std::map<std::pair<QString, QString>, QVariant> values;
    // Counts requests, including those that end in the not-found error.
    int reads = 0;

    QString introspect(const QString&) const override { return {}; }
    // Returning false leaves the message unhandled, so Qt replies with its own error. Returning
    // true means a reply, or an error reply, has been sent here.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QStringLiteral("org.freedesktop.portal.Settings") ||
            message.member() != QStringLiteral("Read") || message.arguments().size() != 2) {
            return false;
        }
        ++reads;
        const auto found = values.find({message.arguments()[0].toString(), message.arguments()[1].toString()});
        if (found == values.end()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("no such setting")));
            return true;
        }
        // The portal's Read wraps the value in a variant twice.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(found->second))))));
        return true;
    }

    // Stores the value before signalling, so a Read made in response to the signal gets the new
    // one. The signal wraps the value in one variant, where the reply to Read uses two.
    void change(const QString& group, const QString& key, const QVariant& value)
    {
        values[{group, key}] = value;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

private:
    QDBusConnection bus_;
};

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString interface = QStringLiteral("org.gnome.desktop.interface");

} // namespace

TEST(DesktopSettings, ThePortalsPreferenceElseThePalette)
{
    QPalette dark;
    // The two palettes differ in the Window colour alone, so that is what has to tell dark from
    // light.
    dark.setColor(QPalette::Window, QColor(30, 30, 34));
    QPalette light;
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    using Preference = DesktopSettings::Preference;
    struct Case {
        std::optional<Preference> preference;
        // A reference, so the palettes must outlive the cases, as the locals above do.
        const QPalette& palette;
        ColorScheme expected;
    };
    // An explicit preference is paired with the opposite palette to prove that it wins. With no
    // preference, or no answer at all, the result follows the palette.
    for (const Case& c : {Case{Preference::dark, light, ColorScheme::dark}, Case{Preference::light, dark, ColorScheme::light},
                          Case{Preference::none, dark, ColorScheme::dark}, Case{Preference::none, light, ColorScheme::light},
                          Case{std::nullopt, dark, ColorScheme::dark}, Case{std::nullopt, light, ColorScheme::light}}) {
        EXPECT_EQ(DesktopSettings::schemeFor(c.preference, c.palette), c.expected);
    }
    EXPECT_EQ(DesktopSettings::preferenceFromPortal(0), Preference::none);
    EXPECT_EQ(DesktopSettings::preferenceFromPortal(1), Preference::dark);
    EXPECT_EQ(DesktopSettings::preferenceFromPortal(2), Preference::light);
    // A number outside 0 to 2 gives no value, which is distinct from an explicit "none", though
    // schemeFor treats both alike.
    EXPECT_EQ(DesktopSettings::preferenceFromPortal(3), std::nullopt);
}

// The portal's colour scheme and GNOME's animation switch are read when the
// settings are made, and followed as the desktop changes them.
TEST(DesktopSettings, ReadsThePortalAndFollowsItsChanges)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    QDBusConnection portalSide = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "portal-side");
    ASSERT_TRUE(portalSide.isConnected());
    FakePortal portal(portalSide);
    // The uint keeps the value unsigned on the bus, which is the type the portal uses for this
    // setting.
    portal.values[{appearance, QStringLiteral("color-scheme")}] = QVariant::fromValue(uint(1));
    portal.values[{interface, QStringLiteral("enable-animations")}] = false;
    // The object is registered before the service name is claimed, so whoever sees the name can
    // already be answered.
    ASSERT_TRUE(portalSide.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
    ASSERT_TRUE(portalSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    {
        // The inner block destroys the settings object while the portal and the bus are still up.
        DesktopSettings settings(QString::fromStdString(bus.address()));
        int changes = 0;
        QObject::connect(&settings, &DesktopSettings::changed, [&changes] { ++changes; });
        // Two reads are expected, one for each setting. The count only shows that the requests
        // arrived, so the colour's reply is awaited as well.
        ASSERT_TRUE(waitFor([&] { return portal.reads == 2 && settings.colorAnswered(); }));
        // Animations count as enabled until the portal says otherwise, so seeing them off proves
        // that this reply has come in too.
        ASSERT_TRUE(waitFor([&] { return !settings.animationsEnabled(); })) << "GNOME's animations are off";
        EXPECT_EQ(settings.colorScheme(), ColorScheme::dark);

        // Drops whatever was counted during the first reads, so the totals below cover live
        // changes only.
        changes = 0;
        portal.change(appearance, QStringLiteral("color-scheme"), QVariant::fromValue(uint(2)));
        ASSERT_TRUE(waitFor([&] { return settings.colorScheme() == ColorScheme::light; })) << "followed live";
        EXPECT_EQ(changes, 1);
        portal.change(interface, QStringLiteral("enable-animations"), true);
        ASSERT_TRUE(waitFor([&] { return settings.animationsEnabled(); }));
        // One change for the colour and one for the animations, counted since the reset.
        EXPECT_EQ(changes, 2);
        // Another group's setting, or an unknown value, changes nothing.
        portal.change(QStringLiteral("org.example.other"), QStringLiteral("color-scheme"), QVariant::fromValue(uint(1)));
        portal.change(appearance, QStringLiteral("contrast"), QVariant::fromValue(uint(1)));
        // Animations are already on, so repeating the value must not be announced as a change.
        portal.change(interface, QStringLiteral("enable-animations"), true);
        QCoreApplication::processEvents();
        EXPECT_EQ(settings.colorScheme(), ColorScheme::light);
        EXPECT_EQ(changes, 2);
    }
    portalSide.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    // Removes the connection's name from Qt's registry. The connection itself lasts until the
    // remaining copies, here and in the portal, are gone.
    QDBusConnection::disconnectFromBus("portal-side");
}

// Without a portal the palette speaks for the desktop, and animations stay on.
TEST(DesktopSettings, WithoutAPortalThePaletteDecides)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    DesktopSettings settings(QString::fromStdString(bus.address()));
    // Nobody owns the portal's name on this bus, so a failed read has to count as an answer too,
    // or this wait would run out.
    ASSERT_TRUE(waitFor([&] { return settings.colorAnswered(); }));
    // The expected scheme is computed from the application's own palette, so the test holds on a
    // dark or a light desktop.
    EXPECT_EQ(settings.colorScheme(), DesktopSettings::schemeFor(std::nullopt, QGuiApplication::palette()));
    EXPECT_TRUE(settings.animationsEnabled());
}
