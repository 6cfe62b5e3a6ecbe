/*
 * Answers the eject requests that arrive over the application's channel. serve parses a message
 * and gives it a thread, answer takes the request through waiting, preparing, starting and
 * watching, and onMain lends each store access to the main thread and blocks for its result. A
 * shared stopping flag links these parts: the destructor raises it so that blocked threads give up
 * and can be joined.
 */
#include "Pelloran/state/intents/EjectRequests.h"

#include "Pelloran/state/store/DriveStore.h"
#include "Support/Clock.h"
#include "Support/Logger.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <future>

namespace Pelloran {

namespace {

const Support::Logger& requestLog()
{
    static const Support::Logger logger{"shortcuts"};
    return logger;
}

} // namespace

// Held by shared pointer, so that work still queued on the main thread can read the flag after the
// EjectRequests is gone.
struct EjectRequests::Shared {
    std::atomic<bool> stopping{false};
};

EjectRequests::EjectRequests(Services services) : services_(std::move(services)), shared_(std::make_shared<Shared>()) {}

EjectRequests::~EjectRequests()
{
    // The flag must go up before the joins: queued work runs on this same thread, so a request
    // waiting in onMain would otherwise never finish.
    shared_->stopping = true;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(threadsMutex_);
        threads.swap(threads_);
    }
    for (auto& thread : threads) thread.join();
}

template <typename T>
std::optional<T> EjectRequests::onMain(std::function<T()> work)
{
    // The local pointer keeps the promise alive during the wait, so work dropped for stopping
    // leaves the future unready instead of throwing a broken promise.
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    services_.onMain([promise, work = std::move(work), shared = shared_] {
        // The work may refer to its caller's stack, as the lambdas in answer do. Once stopping,
        // that caller may have returned, so the work must not run.
        if (shared->stopping) return;
        promise->set_value(work());
    });
    // The main thread may be the one stopping (and joining this thread): wait in short steps.
    while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (shared_->stopping) return std::nullopt;
    }
    return future.get();
}

// Must stay off the main thread, since onMain blocks until that thread has run the work. An eject
// request prepares its job anew; nothing is kept from the prepare request before it.
EjectDriveIntent::Answer EjectRequests::answer(const EjectDriveIntent::Request& request)
{
    using Answer = EjectDriveIntent::Answer;
    const auto problem = [](IntentProblem found) { return Answer{"", std::move(found)}; };
    const auto stopped = [&] { return problem(IntentProblem::ejectFailed(EjectDriveIntent::noAnswerText())); };

    if (!services_.awaitStore(EjectDriveIntent::storeWaitSeconds)) return problem(IntentProblem::appNotReady());
    const auto prepared = onMain<Support::Result<EjectJob, IntentProblem>>([&] { return services_.prepare(request); });
    if (!prepared) return stopped();
    if (!prepared->ok()) return problem(prepared->error());
    const EjectJob job = prepared->value();
    if (request.step == EjectDriveIntent::Request::Step::prepare) {
        const auto confirmation = onMain<std::string>([&] { return job.confirmation(); });
        return confirmation ? Answer{*confirmation, std::nullopt} : stopped();
    }

    // The bool just gives onMain a value to carry; an empty result means the application is
    // stopping.
    if (!onMain<bool>([&] {
            services_.start(job);
            return true;
        })) {
        return stopped();
    }
    bool cut = false;
    const auto watched = EjectDriveIntent::watch(
        job.name,
        [&] {
            // Once cut, the drive reads as still ejecting and nothing sleeps, so the watch counts
            // through its 75 s at once, about 300 looks of 0.25 s. Its outcome is then dropped for
            // stopped().
            if (cut) return EjectDriveIntent::Look{false, EjectDriveIntent::Look::State::ejecting, {}};
            auto seen = onMain<EjectDriveIntent::Look>([&] { return services_.look(job); });
            cut = !seen.has_value();
            return seen.value_or(EjectDriveIntent::Look{false, EjectDriveIntent::Look::State::ejecting, {}});
        },
        [&](double seconds) {
            // Quitting ends the watch: the eject itself goes on in the system.
            if (!cut && !shared_->stopping) services_.sleep(seconds);
            cut = cut || shared_->stopping;
        });
    if (cut) return stopped();
    if (!watched.ok()) return problem(watched.error());
    return Answer{job.result(), std::nullopt};
}

EjectRequests::Services EjectRequests::Services::forStore(DriveStore& store, std::function<bool(double seconds)> awaitStore,
                                                         std::function<void(std::function<void()>)> onMain,
                                                         Support::Clock& clock)
{
    // The lambdas below hold the store and the clock by reference, so both must outlive these
    // services.
    Services services;
    services.awaitStore = std::move(awaitStore);
    services.onMain = std::move(onMain);
    services.prepare = [&store](const EjectDriveIntent::Request& request) {
        return EjectJob::prepare(request.id, request.name, store);
    };
    services.start = [&store](const EjectJob& job) { startFresh(store, job); };
    services.look = [&store](const EjectJob& job) { return lookAt(store, job); };
    services.sleep = [&clock](double seconds) {
        clock.sleepFor(std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds)));
    };
    return services;
}

void EjectRequests::startFresh(DriveStore& store, const EjectJob& job)
{
    // The job was prepared just now, so no drive of it is ejecting or
    // ejected: a state left is an earlier eject's refusal, which this
    // request's watch would otherwise read as its own outcome.
    auto states = store.ejectStates();
    bool forgot = false;
    for (const auto& member : job.members) {
        const auto found = states.find(member.listKey());
        if (found != states.end() && found->second.kind == EjectState::Kind::refused) {
            states.erase(found);
            forgot = true;
        }
    }
    // The map above is a copy, so the store changes here, and only when a refusal was dropped.
    if (forgot) store.setEjectStates(std::move(states));
    store.eject(job.drive);
}

EjectDriveIntent::Look EjectRequests::lookAt(const DriveStore& store, const EjectJob& job)
{
    using Look = EjectDriveIntent::Look;
    const auto& all = store.allDrives();
    const bool present =
        std::any_of(all.begin(), all.end(), [&](const DriveSummary& d) { return d.listKey() == job.drive.listKey(); });
    // Absence is told before any state is read, so a drive that left the list counts as gone even
    // if a state for it remains.
    if (!present) return Look{true, Look::State::none, {}};
    const auto found = store.ejectStates().find(job.drive.listKey());
    if (found == store.ejectStates().end()) return Look{};
    switch (found->second.kind) {
    case EjectState::Kind::ejecting: return Look{false, Look::State::ejecting, {}};
    case EjectState::Kind::refused: return Look{false, Look::State::refused, found->second.reason};
    // For the watch the eject is over in all three: a later mount, or its failure, is no refusal.
    case EjectState::Kind::ejected:
    case EjectState::Kind::mounting:
    case EjectState::Kind::mountFailed: break;
    }
    return Look{false, Look::State::done, {}};
}

void EjectRequests::serve(const InstanceChannel::Message& message, std::shared_ptr<InstanceChannel::Reply> reply)
{
    // With exceptions off, malformed or missing text parses to a discarded value, which is left to
    // fromJson to judge.
    const auto json = nlohmann::json::parse(message.eject.value_or(std::string()), nullptr, false);
    auto request = EjectDriveIntent::Request::fromJson(json);
    if (!request.ok()) {
        requestLog().notice("refused an eject request: {}", request.error());
        reply->answer("refused: " + request.error());
        return;
    }
    if (shared_->stopping) {
        reply->answer(EjectDriveIntent::Answer{"", IntentProblem::appNotReady()}.encode());
        return;
    }
    std::lock_guard lock(threadsMutex_);
    // The thread uses this object, which the destructor's join keeps alive until the thread ends.
    threads_.emplace_back([this, request = std::move(request).value(), reply] {
        reply->answer(answer(request).encode());
    });
}

} // namespace Pelloran
