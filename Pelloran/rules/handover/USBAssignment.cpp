/*
 * Turns the asynchronous answers of the hand-over service into one blocking wait. The listener
 * passes each answer to accept, which settles the shared outcome or ignores the device; meanwhile
 * the waiting thread polls that outcome and settles it itself on a stop, a time limit or an
 * unplugged drive. Listening goes on after a successful wait, until end or the destructor gives
 * the token back.
 */
#include "Pelloran/rules/handover/USBAssignment.h"

#include <fmt/format.h>

#include <chrono>

namespace Pelloran {

namespace {

Support::Duration secondsOf(double seconds)
{
    return std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
}

} // namespace

// What the listener and the waiting thread share: the first outcome to
// arrive wins; later ones find it taken and do nothing.
struct USBAssignment::Shared {
    std::mutex mutex;
    // Empty while the wait is open; a successful result means handed over.
    std::optional<Support::Result<void, USBHealth::Failure>> outcome;
    std::int64_t locationID = 0;
    std::function<void(const std::string&)> log;

    void settle(Support::Result<void, USBHealth::Failure> result)
    {
        std::lock_guard lock(mutex);
        if (outcome) return;
        if (!result.ok() && log) log("stopped waiting: " + result.error().description());
        outcome = std::move(result);
    }
};

USBAssignment::USBAssignment(Services services, AccessoryAccess::Request request)
    : services_(std::move(services)), request_(std::move(request)), shared_(std::make_shared<Shared>())
{
    shared_->locationID = request_.locationID;
    shared_->log = services_.log;
}

USBAssignment::~USBAssignment() { end(); }

bool USBAssignment::isRegistered() const
{
    std::lock_guard lock(tokenMutex_);
    return token_.has_value();
}

// Runs on whatever thread calls the listener. A refusal ends the wait without a look at the
// location, while a device that does not match leaves it open for a later answer.
void USBAssignment::accept(const AccessoryAccess::Answer& answer)
{
    if (answer.kind == AccessoryAccess::Answer::Kind::declined) {
        shared_->settle(Support::failure(USBHealth::Failure::of(USBHealth::Failure::Kind::cancelled)));
        return;
    }
    // Only the drive's own location: a device elsewhere, or one whose
    // location cannot be read, may be another drive of the same model.
    if (!answer.locationID || *answer.locationID != request_.locationID) {
        if (services_.log) {
            services_.log(answer.locationID ? fmt::format("ignored a device at 0x{:x}", *answer.locationID)
                                            : std::string("ignored a device whose location could not be read"));
        }
        return;
    }
    if (services_.log) services_.log(fmt::format("assigned to Pelloran: 0x{:x}", *answer.locationID));
    shared_->settle({});
}

Support::Result<void, USBHealth::Failure> USBAssignment::waitForAccessory(double guideAfterSeconds,
                                                                          const std::function<void()>& onWaiting,
                                                                          std::stop_token stop)
{
    Support::Clock& clock = services_.clock ? *services_.clock : Support::SystemClock::shared();
    const auto start = clock.uptime();
    {
        std::weak_ptr<Shared> weak = shared_;
        const auto request = request_;
        auto* self = this;
        // The listener reaches the assignment only while it is alive: `end`
        // (run by the destructor too) stops the listening first.
        const auto token = services_.access->listen(request, [weak, self](const AccessoryAccess::Answer& answer) {
            if (const auto shared = weak.lock()) self->accept(answer);
        });
        std::lock_guard lock(tokenMutex_);
        token_ = token;
    }
    if (services_.log) services_.log("waiting for the drive to be handed over");

    bool guided = false;
    // The first look comes one interval after the start, not at once.
    auto nextUnplugCheck = start + secondsOf(unplugCheckSeconds);
    for (;;) {
        {
            std::lock_guard lock(shared_->mutex);
            // Copied, not moved out: the outcome stays set, so settle goes on ignoring answers
            // that arrive after the wait has ended.
            if (shared_->outcome) return *shared_->outcome;
        }
        const auto now = clock.uptime();
        if (stop.stop_requested()) {
            shared_->settle(Support::failure(USBHealth::Failure::of(USBHealth::Failure::Kind::cancelled)));
            // Back to the top instead of returning here: if an answer arrived just before, settle
            // kept that one, and it is what the caller gets.
            continue;
        }
        // The guide delay has two meanings. With the user asked it calls onWaiting once and the
        // wait goes on to the overall limit; otherwise it is the time limit itself. With a delay
        // of 5 s and nobody asked, the wait ends as notAssigned at about 5 s, not at 120 s.
        if (!guided && now - start >= secondsOf(guideAfterSeconds)) {
            guided = true;
            if (services_.log) {
                services_.log(fmt::format("not handed over after {:g} s; {}", guideAfterSeconds,
                                          request_.askUser ? "showing the guide" : "giving up"));
            }
            if (!request_.askUser) {
                shared_->settle(Support::failure(USBHealth::Failure::of(USBHealth::Failure::Kind::notAssigned)));
                continue;
            }
            if (onWaiting) onWaiting();
        }
        if (now - start >= secondsOf(overallLimitSeconds)) {
            shared_->settle(Support::failure(USBHealth::Failure::of(USBHealth::Failure::Kind::notAssigned)));
            continue;
        }
        if (services_.isAttached && now >= nextUnplugCheck) {
            // Counted from now, so a thread that wakes late makes one check and does not catch up
            // on missed ones.
            nextUnplugCheck = now + secondsOf(unplugCheckSeconds);
            if (!services_.isAttached(request_.locationID)) {
                shared_->settle(Support::failure(USBHealth::Failure::of(USBHealth::Failure::Kind::unplugged)));
                continue;
            }
        }
        clock.sleepFor(secondsOf(pollSeconds));
    }
}

void USBAssignment::end()
{
    std::optional<AccessoryAccess::Token> token;
    {
        std::lock_guard lock(tokenMutex_);
        // The token is taken out under the lock, so of several calls just one finds it. unlisten
        // then runs without the lock, since it may wait for a listener that is still running.
        token.swap(token_);
    }
    if (!token) return;
    services_.access->unlisten(*token);
    if (services_.log) services_.log("released the drive to the system");
}

} // namespace Pelloran
