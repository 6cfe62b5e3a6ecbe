/*
 * Decides whether a posted note is delivered, held back, kept waiting or dropped. A post checks
 * the stored delivery time first, then the system's permission; while that is undecided, the note
 * is parked in pending_ and the primer, or the system directly, is asked. The answer arrives
 * through requestPermission or declinePrimer, which both clear primerShowing_ and pending_,
 * possibly before post has returned.
 */
#include "Pelloran/state/shell/Notifier.h"

#include "Support/Logger.h"

#include <chrono>

namespace Pelloran {

namespace {

const Support::Logger& notifyLog()
{
    static const Support::Logger logger{"notifications"};
    return logger;
}

bool permits(Platform::NotificationAuthorization status)
{
    return status == Platform::NotificationAuthorization::authorized ||
           status == Platform::NotificationAuthorization::provisional;
}

} // namespace

Notifier::Notifier(Platform::UserDefaults& defaults, Platform::UserNotifications& notifications,
                   const Support::Clock& clock, Primer* primer, std::function<std::string()> newIdentifier)
    : defaults_(defaults), notifications_(notifications), clock_(clock), primer_(primer),
      newIdentifier_(std::move(newIdentifier))
{
}

Notifier::Posted Notifier::post(const Note& note)
{
    if (const auto last = defaults_.date(timeKey(note.id))) {
        const double elapsed = std::chrono::duration<double>(clock_.now() - *last).count();
        // With 6 hours the limit is 21600 seconds: a note 5 hours later (18000) is held back, one
        // exactly 6 hours later passes.
        if (elapsed >= 0 && elapsed < note.hours * 3600.0) return Posted::heldBack;
    }
    const auto status = notifications_.authorizationStatus();
    if (permits(status)) return deliver(note.id, note.title, note.body) ? Posted::delivered : Posted::notDelivered;
    const bool declined = defaults_.boolean(declinedKey);
    if (status == Platform::NotificationAuthorization::notDetermined && !declined && !primerShowing_) {
        // An answer may come while the primer is being shown, so the delivery time is kept here; a
        // different one afterwards tells that the note went out.
        const auto before = defaults_.date(timeKey(note.id));
        // Both are set before asking, because an answer given inside the call clears them; set
        // afterwards, they would mark a finished request as still waiting.
        pending_ = note;
        primerShowing_ = true;
        if (primer_) {
            // A card that could not be shown must not stay marked as showing,
            // or no later notification would ever ask again. The note keeps
            // waiting; the next post asks with its own.
            if (!primer_->show([this] { allowFromPrimer(); }, [this] { declinePrimer(); })) primerShowing_ = false;
        } else {
            requestPermission();
        }
        if (primerShowing_) return Posted::waiting;
        // Answered at once (no primer, or one that answered while shown).
        return defaults_.date(timeKey(note.id)) != before ? Posted::delivered : Posted::notDelivered;
    }
    if (primerShowing_) {
        pending_ = note; // the one that waited before is dropped
        return Posted::waiting;
    }
    return Posted::notDelivered;
}

bool Notifier::deliver(const std::string& id, const std::string& title, const std::string& body)
{
    Platform::NotificationRequest request;
    request.identifier = id + "." + (newIdentifier_ ? newIdentifier_() : std::string());
    request.title = title;
    request.body = body;
    const auto added = notifications_.add(request);
    if (!added.ok()) {
        notifyLog().error("notification {} not shown: {}", id, added.error());
        return false;
    }
    defaults_.setDate(timeKey(id), clock_.now());
    return true;
}

Platform::NotificationAuthorization Notifier::authorizationStatus() { return notifications_.authorizationStatus(); }

bool Notifier::requestPermission()
{
    primerShowing_ = false;
    const auto granted = notifications_.requestAuthorization();
    // A moved-from optional still counts as holding a value, hence the reset. It comes before the
    // result is looked at, so a refusal or a failure drops the note too.
    std::optional<Note> waiting = std::move(pending_);
    pending_.reset();
    if (!granted.ok()) {
        notifyLog().notice("permission to notify not given: {}", granted.error());
        return false;
    }
    if (*granted && waiting) {
        deliver(waiting->id, waiting->title, waiting->body);
        return true;
    }
    return *granted;
}

void Notifier::allowFromPrimer() { (void)requestPermission(); }

// While the system is still undecided, the stored refusal makes later posts end as notDelivered
// instead of opening the card.
void Notifier::declinePrimer()
{
    primerShowing_ = false;
    pending_.reset();
    defaults_.set(declinedKey, true);
}

} // namespace Pelloran
