/*
 * Runs the notification client against a private message bus on which fake servers come and go.
 * One client object lives through all the stages of the first test, so its answers have to follow
 * what is on the bus at the moment of each call. The second test points the client at an address
 * where no bus listens.
 */
#include "Platform/notifications/FreedesktopNotifications.h"

#include "Platform/session/FakeNotificationServer.h"
#include "Platform/session/PrivateBus.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(FreedesktopNotifications, DeliversPlainTextToTheServerOnTheSessionBus)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    FreedesktopNotifications notifications(bus.address());
    EXPECT_EQ(notifications.authorizationStatus(), NotificationAuthorization::denied) << "no server yet";

    // A server that reads markup gets the markup characters escaped, so a drive named
    // "<b>Backup</b> & Co" reads as written; one that does not gets the text as it is.
    struct Case {
        std::vector<std::string> capabilities;
        std::string expectedBody;
    };
    // Holds all five characters that the escaping replaces, so a single body covers the angle
    // brackets, the ampersand and both kinds of quote.
    const std::string body = "<b>Backup</b> & Co's \"disk\"";
    for (const auto& each : {Case{{"body", "body-markup"}, "&lt;b&gt;Backup&lt;/b&gt; &amp; Co&apos;s &quot;disk&quot;"},
                             Case{{"body"}, body}}) {
        // Each server lives for one round of the loop. It is destroyed before the next is made,
        // and after the last round none is left, which the failing delivery below depends on.
        FakeNotificationServer server(bus.address(), each.capabilities);
        ASSERT_TRUE(server.ready());
        EXPECT_EQ(notifications.authorizationStatus(), NotificationAuthorization::authorized);
        const auto granted = notifications.requestAuthorization();
        ASSERT_TRUE(granted.ok());
        EXPECT_TRUE(*granted);

        NotificationRequest request{"hot.disk4.ABC", "<b>Backup</b> is running hot", body, true};
        ASSERT_TRUE(notifications.add(request).ok());
        const auto received = server.received();
        // The server is new in each round, so exactly one notification means that nothing was sent
        // twice.
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].application, "Pelloran");
        EXPECT_EQ(received[0].title, request.title) << "titles are plain text by the protocol";
        EXPECT_EQ(received[0].body, each.expectedBody);
        EXPECT_EQ(received[0].desktopEntry, "pelloran");
    }

    // With the server gone, a delivery fails and says so.
    const auto failed = notifications.add({"ejected.Backup.X", "Backup ejected", "It's safe to unplug now.", true});
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("no notification server"), std::string::npos) << failed.error();
}

TEST(FreedesktopNotifications, WithoutASessionBusNothingIsAuthorized)
{
    // The folder exists but nothing creates the socket in it, so connecting has to fail.
    TestSupport::TemporaryFolder folder;
    FreedesktopNotifications notifications("unix:path=" + (folder / "no-bus").string());
    EXPECT_EQ(notifications.authorizationStatus(), NotificationAuthorization::denied);
    const auto granted = notifications.requestAuthorization();
    // Not being authorized is an answer and not an error: the result is ok and holds false. Only
    // the delivery itself fails.
    ASSERT_TRUE(granted.ok());
    EXPECT_FALSE(*granted);
    EXPECT_FALSE(notifications.add({"a.1", "t", "b", true}).ok());
}
