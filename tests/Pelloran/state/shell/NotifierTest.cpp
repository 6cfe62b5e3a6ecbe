/*
 * Drives a Notifier with recording doubles and checks what reaches the notification system, what
 * is stored and what stays pending. A posted note has to pass two gates: the wait since its id was
 * last delivered, stored under "notified." plus the id, and the system's permission. While
 * permission is undetermined the note is held and the primer card goes up; the tests then play the
 * user by calling the callbacks the primer captured. Each case builds its own defaults and manual
 * clock, so no wait carries over from one to the next.
 */
#include "Pelloran/state/shell/Notifier.h"

#include "Pelloran/state/shell/RandomIdentifier.h"
#include "Platform/notifications/RecordingNotifications.h"
#include "Support/Logger.h"

#include <gtest/gtest.h>

#include <regex>

using namespace Pelloran;
using namespace std::chrono_literals;
using Platform::NotificationAuthorization;
using Platform::RecordingNotifications;

namespace {

// Takes the place of the card shown before the system prompt. It keeps both callbacks and draws
// nothing, so a test decides when and how the user answers by calling allow or notNow.
class RecordingPrimer final : public Notifier::Primer {
public:
    // The result tells the Notifier whether the card could be put up. The callbacks are kept even
    // when it returns false, and a second call replaces the first pair.
    bool show(std::function<void()> allowAction, std::function<void()> notNowAction) override
    {
        ++shown;
        allow = std::move(allowAction);
        notNow = std::move(notNowAction);
        return hasScreen;
    }
    bool hasScreen = true;
    int shown = 0;
    std::function<void()> allow;
    std::function<void()> notNow;
};

// The notifier is built from the other members, and members are initialised in declaration order,
// so it must stay last. It is then also destroyed first, before the objects it was given.
struct NotifierFixture {
    explicit NotifierFixture(NotificationAuthorization status = NotificationAuthorization::authorized) : notifications(status) {}

    Platform::UserDefaults defaults{std::nullopt};
    RecordingNotifications notifications;
    Support::ManualClock clock;
    RecordingPrimer primer;
    int identifiers = 0;
    // Counting makes the identifiers predictable: the first request of a fixture gets UUID1, the
    // second UUID2.
    Notifier notifier{defaults, notifications, clock, &primer,
                      [this] { return "UUID" + std::to_string(++identifiers); }};
};

// The hours are the shortest gap between two deliveries of the same id, and 0 means no gap is
// required.
Notifier::Note hot(double hours = 6) { return {"hot.disk4", "Backup is running hot", "It's at 72 °C.", hours}; }

} // namespace

TEST(Notifier, TheSameNotificationWaitsItsHours)
{
    struct Case {
        const char* name;
        std::optional<Support::Duration> lastDelivered; // before now; negative: in the future
        double hours;
        bool delivered;
    };
    // A note is held back only while the stored time lies less than its hours in the past: 5 of 6
    // hours is held, exactly 6 is not.
    const std::vector<Case> cases{
        {"never delivered", std::nullopt, 6, true},
        {"5 hours ago, 6 to wait", 5h, 6, false},
        {"7 hours ago, 6 to wait", 7h, 6, true},
        {"exactly 6 hours ago", 6h, 6, true},
        {"a second ago, no limit", 1s, 0, true},
        // The clock was set back: a time ahead of now no longer holds anything back.
        {"an hour ahead, 6 to wait", -1h, 6, true},
        {"a day ahead, no limit", -24h, 0, true},
    };
    for (const auto& each : cases) {
        NotifierFixture fixture;
        if (each.lastDelivered) {
            // This plays an earlier delivery. Subtracting a negative duration moves the time ahead
            // of the clock, so -1h is stored as one hour from now.
            fixture.defaults.setDate("notified.hot.disk4",
                                     fixture.clock.now() - std::chrono::duration_cast<std::chrono::seconds>(*each.lastDelivered));
        }
        fixture.notifier.post(hot(each.hours));
        EXPECT_EQ(fixture.notifications.delivered().size(), each.delivered ? 1u : 0u) << each.name;
        // A delivery overwrites the stored time with the present one, which also repairs a time
        // that lay in the future.
        if (each.delivered) {
            EXPECT_EQ(fixture.defaults.date("notified.hot.disk4"), fixture.clock.now()) << each.name;
        }
    }
}

TEST(Notifier, AFailedDeliveryDoesNotStartTheWait)
{
    NotifierFixture fixture;
    Support::ScopedMemoryLog log;
    fixture.notifications.setAddFailure("the notification server is busy");
    fixture.notifier.post(hot());
    EXPECT_TRUE(fixture.notifications.delivered().empty());
    // If a failed delivery left a time behind, the retry below would be held back for six hours.
    EXPECT_FALSE(fixture.defaults.hasStoredValue("notified.hot.disk4"));
    EXPECT_TRUE(log.sink().contains("notification hot.disk4 not shown: the notification server is busy"));

    fixture.notifications.setAddFailure(std::nullopt);
    // One minute is far less than the six hours, so the next delivery proves that the failed
    // attempt did not count.
    fixture.clock.advance(1min);
    fixture.notifier.post(hot());
    ASSERT_EQ(fixture.notifications.delivered().size(), 1u) << "the next post tries again";
    // The clock has not moved since the delivery, so none of the six hours have passed.
    fixture.notifier.post(hot());
    EXPECT_EQ(fixture.notifications.delivered().size(), 1u) << "the delivered one starts the wait";
}

TEST(Notifier, RequestsCarryTheIdAndAFreshIdentifier)
{
    NotifierFixture fixture;
    // Zero hours lets the same id go out twice at the same moment.
    fixture.notifier.post({"ejected.Backup", "Backup ejected", "It's safe to unplug now.", 0});
    fixture.notifier.post({"ejected.Backup", "Backup ejected", "It's safe to unplug now.", 0});
    const auto delivered = fixture.notifications.delivered();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].identifier, "ejected.Backup.UUID1");
    EXPECT_EQ(delivered[1].identifier, "ejected.Backup.UUID2");
    EXPECT_EQ(delivered[0].title, "Backup ejected");
    EXPECT_TRUE(delivered[0].playsSound);

    // The form of a random UUID in capitals: the third group starts with 4, the fourth with 8, 9,
    // A or B.
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    const std::string first = randomUUID();
    EXPECT_TRUE(std::regex_match(first, uuid)) << first;
    EXPECT_NE(first, randomUUID());
}

TEST(Notifier, TheFirstNotificationWaitsForThePrimer)
{
    NotifierFixture fixture(NotificationAuthorization::notDetermined);
    fixture.notifier.post(hot());
    EXPECT_EQ(fixture.primer.shown, 1);
    EXPECT_TRUE(fixture.notifier.primerShowing());
    EXPECT_TRUE(fixture.notifications.delivered().empty());

    // While the card is up, a later notification takes the waiting one's place.
    const Notifier::Note later{"space.Backup", "Backup is almost full", "Only 4 GB free (4%).", 24};
    // There is room for one waiting note. This post overwrites the hot one and leaves the card as
    // it is, so shown stays 1.
    fixture.notifier.post(later);
    EXPECT_EQ(fixture.primer.shown, 1);
    EXPECT_EQ(fixture.notifier.pending(), later);

    // Allowing on the card leads to the system prompt, which the recording double grants unless
    // told otherwise, and then the held note is delivered.
    fixture.primer.allow();
    EXPECT_EQ(fixture.notifications.prompts(), 1);
    const auto delivered = fixture.notifications.delivered();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].title, later.title);
    EXPECT_FALSE(fixture.notifier.primerShowing());
    EXPECT_FALSE(fixture.notifier.pending());

    // The hot note was displaced before it was delivered, so it has no stored time and need not
    // wait.
    fixture.notifier.post(hot());
    EXPECT_EQ(fixture.notifications.delivered().size(), 2u) << "allowed now";
}

TEST(Notifier, APrimerWithoutAScreenIsNotLeftShowing)
{
    NotifierFixture fixture(NotificationAuthorization::notDetermined);
    fixture.primer.hasScreen = false;
    fixture.notifier.post(hot());
    EXPECT_FALSE(fixture.notifier.primerShowing());
    EXPECT_FALSE(fixture.defaults.boolean("notificationsPrimerDeclined")) << "not a refusal";

    // Once a screen is there, the next notification asks again.
    fixture.primer.hasScreen = true;
    const Notifier::Note later{"space.Backup", "Backup is almost full", "Only 4 GB free (4%).", 24};
    // This depends on primerShowing having gone back to false: with a card still counted as up,
    // the post would only replace the held note and shown would stay at 1.
    fixture.notifier.post(later);
    EXPECT_EQ(fixture.primer.shown, 2);
    EXPECT_TRUE(fixture.notifier.primerShowing());
    fixture.primer.allow();
    const auto delivered = fixture.notifications.delivered();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].title, later.title);
}

TEST(Notifier, ARefusedOrFailedPromptDropsTheWaitingNotification)
{
    // Refusing and failing are different answers from the system, but both leave the note without
    // permission, and it must not stay pending.
    for (auto answer : {RecordingNotifications::PromptAnswer::refuse, RecordingNotifications::PromptAnswer::fail}) {
        NotifierFixture fixture(NotificationAuthorization::notDetermined);
        fixture.notifications.setPromptAnswer(answer);
        fixture.notifier.post(hot());
        fixture.primer.allow();
        EXPECT_TRUE(fixture.notifications.delivered().empty());
        EXPECT_FALSE(fixture.notifier.pending());
        EXPECT_FALSE(fixture.notifier.primerShowing());
    }
}

TEST(Notifier, NotNowIsRememberedAndDeniedDropsSilently)
{
    NotifierFixture fixture(NotificationAuthorization::notDetermined);
    fixture.notifier.post(hot());
    fixture.primer.notNow();
    EXPECT_FALSE(fixture.notifier.pending());
    EXPECT_TRUE(fixture.defaults.boolean("notificationsPrimerDeclined"));
    // The system's status is still undetermined here, so it is the stored refusal that stops a
    // second card.
    fixture.notifier.post(hot());
    EXPECT_EQ(fixture.primer.shown, 1) << "no second card";
    EXPECT_EQ(fixture.notifications.prompts(), 0) << "and no prompt";
    EXPECT_TRUE(fixture.notifications.delivered().empty());

    NotifierFixture denied(NotificationAuthorization::denied);
    denied.notifier.post(hot());
    EXPECT_TRUE(denied.notifications.delivered().empty());
    EXPECT_EQ(denied.primer.shown, 0);
    EXPECT_FALSE(denied.defaults.hasStoredValue("notified.hot.disk4")) << "a dropped notification leaves no time";

    // Provisional permission delivers.
    NotifierFixture provisional(NotificationAuthorization::provisional);
    provisional.notifier.post(hot());
    EXPECT_EQ(provisional.notifications.delivered().size(), 1u);
}

TEST(Notifier, WithoutAPrimerTheSystemIsAskedDirectly)
{
    Platform::UserDefaults defaults(std::nullopt);
    RecordingNotifications notifications(NotificationAuthorization::notDetermined);
    Support::ManualClock clock;
    // With no primer the post itself triggers the prompt, and once that is granted the note goes
    // out before post returns.
    Notifier notifier(defaults, notifications, clock, nullptr, randomUUID);
    notifier.post(hot());
    EXPECT_EQ(notifications.prompts(), 1);
    EXPECT_EQ(notifications.delivered().size(), 1u);
}
