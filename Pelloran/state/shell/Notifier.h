#pragma once

#include "Platform/defaults/UserDefaults.h"
#include "Platform/notifications/UserNotifications.h"
#include "Support/Clock.h"

#include <functional>
#include <optional>
#include <string>

namespace Pelloran {

// The application's one poster of user notifications. A notification has an
// identity (for example "hot.<drive id>") and a least number of hours between
// two deliveries of that identity; the time of the last delivery is kept in
// the settings under "notified.<identity>". Before the system has been asked
// for permission the first notification waits for the application's own
// primer card, which asks first; a "Not now" there is remembered
// ("notificationsPrimerDeclined") and the card is not shown again.
//
// Only a notification the system took starts the waiting time: a failed
// delivery leaves the previous time, so the next post tries again. A stored
// time in the future (the clock was set back) counts as expired rather than
// holding notifications back until the clock catches up. Main thread only.
class Notifier {
public:
    struct Note {
        std::string id;
        std::string title;
        std::string body;
        double hours = 0; // least hours between two deliveries of `id`; 0 means no limit

        bool operator==(const Note&) const = default;
    };

    // The card that asks before the system does.
    class Primer {
    public:
        virtual ~Primer() = default;
        // Whether the card is on screen; false when there was no screen to show it on.
        virtual bool show(std::function<void()> allow, std::function<void()> notNow) = 0;
    };

    static constexpr const char* declinedKey = "notificationsPrimerDeclined";
    static std::string timeKey(const std::string& id) { return "notified." + id; }

    // Without a primer, the system is asked directly where the card would show.
    Notifier(Platform::UserDefaults& defaults, Platform::UserNotifications& notifications, const Support::Clock& clock,
             Primer* primer, std::function<std::string()> newIdentifier);

    // What became of a posted notification.
    enum class Posted {
        delivered,    // the system took it now
        heldBack,     // one of the same identity was delivered within its hours
        waiting,      // it waits for the primer or the system's answer
        notDelivered, // the system refused it, or notifications are not allowed
    };
    // Applies the time limit, then delivers, asks through the primer, waits or drops.
    Posted post(const Note& note);
    // Adds the notification now; records the time only when the system took it.
    bool deliver(const std::string& id, const std::string& title, const std::string& body);
    Platform::NotificationAuthorization authorizationStatus();
    // Asks the system; when granted, delivers the waiting notification.
    bool requestPermission();
    // The primer's two answers.
    void allowFromPrimer();
    void declinePrimer();

    bool primerShowing() const { return primerShowing_; }
    const std::optional<Note>& pending() const { return pending_; }

private:
    Platform::UserDefaults& defaults_;
    Platform::UserNotifications& notifications_;
    const Support::Clock& clock_;
    Primer* primer_;
    std::function<std::string()> newIdentifier_;
    bool primerShowing_ = false;
    std::optional<Note> pending_;
};

} // namespace Pelloran
