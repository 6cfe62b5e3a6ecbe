#include "Pelloran/views/desktop/NotificationPermission.h"

#include "EventLoopWait.h"
#include "Platform/session/PrivateBus.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtDBus/QDBusConnection>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using namespace Pelloran;
using Platform::NotificationAuthorization;

namespace {

// A desktop's notifications that count how often, and on which thread, the permission is asked.
class CountingNotifications final : public Platform::UserNotifications {
public:
    std::atomic<int> asked{0};
    std::atomic<bool> askedOnMainThread{false};
    std::atomic<NotificationAuthorization> answer{NotificationAuthorization::denied};
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<Platform::NotificationRequest> added;

    NotificationAuthorization authorizationStatus() override
    {
        ++asked;
        if (std::this_thread::get_id() == mainThread) askedOnMainThread = true;
        return answer.load();
    }
    Support::Result<bool, std::string> requestAuthorization() override
    {
        return authorizationStatus() == NotificationAuthorization::authorized;
    }
    Support::Result<void, std::string> add(const Platform::NotificationRequest& request) override
    {
        added.push_back(request);
        return {};
    }
};

} // namespace

// The permission is asked once, off the main thread; reading it costs nothing
// afterwards; it is asked again when a notification server comes onto the
// bus, and the change is told.
TEST(NotificationPermission, AskedOnceOffTheMainThreadAndAgainWhenTheServerChanges)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    auto desktop = std::make_shared<CountingNotifications>();
    NotificationPermission permission(desktop, QString::fromStdString(bus.address()));
    int changes = 0;
    QObject::connect(&permission, &NotificationPermission::changed, [&changes] { ++changes; });
    EXPECT_EQ(permission.authorizationStatus(), NotificationAuthorization::authorized) << "before the first answer";
    ASSERT_TRUE(waitFor([&] { return permission.answer().has_value(); }));
    EXPECT_EQ(permission.answer(), NotificationAuthorization::denied);
    EXPECT_EQ(changes, 1);
    for (int read = 0; read < 10; ++read) EXPECT_EQ(permission.authorizationStatus(), NotificationAuthorization::denied);
    EXPECT_EQ(desktop->asked.load(), 1) << "asked once";
    EXPECT_FALSE(desktop->askedOnMainThread.load());

    // A notification server comes onto the session bus: asked again.
    desktop->answer = NotificationAuthorization::authorized;
    QDBusConnection server = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "notification-server");
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(waitFor([&] { return permission.answer() == NotificationAuthorization::authorized; }));
    EXPECT_EQ(desktop->asked.load(), 2);
    EXPECT_EQ(changes, 2);
    // …and when it leaves.
    desktop->answer = NotificationAuthorization::denied;
    server.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    ASSERT_TRUE(waitFor([&] { return permission.answer() == NotificationAuthorization::denied; }));
    EXPECT_FALSE(desktop->askedOnMainThread.load());
    QDBusConnection::disconnectFromBus("notification-server");

    // Asking for the permission asks the desktop again, in the background, and answers what it knows.
    const int before = desktop->asked.load();
    desktop->answer = NotificationAuthorization::authorized;
    EXPECT_FALSE(permission.requestAuthorization().value());
    ASSERT_TRUE(waitFor([&] { return permission.answer() == NotificationAuthorization::authorized; }));
    EXPECT_EQ(desktop->asked.load(), before + 1);
    EXPECT_FALSE(desktop->askedOnMainThread.load());

    // Notifications themselves go through to the desktop.
    EXPECT_TRUE(permission.add({"hot.disk4", "Backup is running hot", "72 °C", true}).ok());
    ASSERT_EQ(desktop->added.size(), 1u);
    EXPECT_EQ(desktop->added.front().identifier, "hot.disk4");
}

// A permission that goes while an answer is on its way leaves the worker
// nothing to post to; the desktop's notifications stay alive for it.
TEST(NotificationPermission, GoingWhileAskedIsSafe)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    auto desktop = std::make_shared<CountingNotifications>();
    std::weak_ptr<CountingNotifications> watched = desktop;
    {
        NotificationPermission permission(desktop, QString::fromStdString(bus.address()));
        desktop.reset();
    }
    ASSERT_TRUE(waitFor([&] { return watched.expired(); })) << "the worker let go of the notifications";
    QCoreApplication::processEvents();
}
