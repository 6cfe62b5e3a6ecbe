/*
 * Checks how an eject request is carried out inside the application: wait for the store, prepare
 * the job, start it, then watch its looks until an answer can be given. The first test calls
 * answer() directly and compares both the answer and the order of the service calls. The second
 * sends requests as channel messages through serve() and waits for the reply across threads. The
 * last one uses a real store over a fake world, to show that a state left by an earlier eject does
 * not leak into a new request.
 */
#include "Pelloran/state/intents/EjectRequests.h"

#include "Pelloran/state/store/StoreWorld.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>

using namespace Pelloran;

namespace {

using Request = EjectDriveIntent::Request;
using Look = EjectDriveIntent::Look;

// A store seen through the requests' services: the main thread is the
// calling one (work posted to it runs at once), the eject's states play in
// order, one a look, and every call is written down.
struct FakeApplication {
    bool storeReady = true;
    std::optional<IntentProblem> refusal;
    std::vector<Look> looks{Look{false, Look::State::ejecting, {}}, Look{false, Look::State::done, {}}};
    std::vector<std::string> calls;
    std::size_t looked = 0;

    EjectRequests::Services services()
    {
        EjectRequests::Services made;
        made.awaitStore = [this](double seconds) {
            // Keeps the first three characters of the printed number: 6.0 prints as “6.000000” and
            // is recorded as “await 6.0”.
            calls.push_back("await " + std::to_string(seconds).substr(0, 3));
            return storeReady;
        };
        made.onMain = [](std::function<void()> work) { work(); };
        made.prepare = [this](const Request& request) -> Support::Result<EjectJob, IntentProblem> {
            calls.push_back("prepare " + request.id);
            if (refusal) return Support::failure(*refusal);
            DriveSummary drive;
            drive.id = request.id;
            drive.name = request.name;
            return EjectJob{drive, {drive}, request.name};
        };
        made.start = [this](const EjectJob& job) { calls.push_back("start " + job.drive.id); };
        // The last look repeats once the list is used up, so the list must hold at least one.
        made.look = [this](const EjectJob&) { return looks[std::min(looked++, looks.size() - 1)]; };
        // Returning at once lets the watch poll without real time passing.
        made.sleep = [](double) {};
        return made;
    }
};

} // namespace

TEST(EjectRequests, EachRequestIsAnsweredWithItsOwnOutcome)
{
    struct Case {
        const char* name;
        Request::Step step;
        bool storeReady;
        std::optional<IntentProblem> refusal;
        std::vector<Look> looks;
        EjectDriveIntent::Answer answer;
        std::vector<std::string> calls;
    };
    const std::vector<Look> ejected{Look{false, Look::State::ejecting, {}}, Look{false, Look::State::done, {}}};
    // The recorded calls show where a request stops: a store that is not ready ends it before
    // prepare, a refusal ends it before start, and a prepare request never reaches start. The
    // refusal names “Mirror” while the request is for Travel, so the problem must be passed on as
    // it came, not rebuilt from the request's name.
    const std::vector<Case> cases{
        {"prepare", Request::Step::prepare, true, std::nullopt, ejected, {"Eject Travel? Pelloran unmounts its volumes, then ejects it, as Finder does.", std::nullopt},
         {"await 6.0", "prepare usb:1"}},
        {"no store", Request::Step::eject, false, std::nullopt, ejected, {"", IntentProblem::appNotReady()}, {"await 6.0"}},
        {"refused when prepared", Request::Step::eject, true, IntentProblem::ejecting("Mirror"), ejected,
         {"", IntentProblem::ejecting("Mirror")}, {"await 6.0", "prepare usb:1"}},
        {"ejected", Request::Step::eject, true, std::nullopt, ejected, {"Travel is ejected. Safe to unplug.", std::nullopt},
         {"await 6.0", "prepare usb:1", "start usb:1"}},
        {"refused by the system", Request::Step::eject, true, std::nullopt,
         {Look{false, Look::State::ejecting, {}}, Look{false, Look::State::refused, "It is busy."}},
         {"", IntentProblem::ejectFailed("It is busy.")}, {"await 6.0", "prepare usb:1", "start usb:1"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        FakeApplication application;
        application.storeReady = test.storeReady;
        application.refusal = test.refusal;
        application.looks = test.looks;
        EjectRequests requests(application.services());
        EXPECT_EQ(requests.answer(Request{test.step, "usb:1", "Travel"}), test.answer);
        EXPECT_EQ(application.calls, test.calls);
    }
}

// Over the channel: a request is served on a thread of its own, a request
// that does not read is refused at once.
TEST(EjectRequests, ServedOffTheChannelsThread)
{
    // Hands the answer from the thread that gives it to the test's thread, with text_ guarded by
    // mutex_.
    class Recorded final : public InstanceChannel::Reply {
    public:
        void answer(const std::string& text) override
        {
            std::lock_guard lock(mutex_);
            text_ = text;
            done_.notify_all();
        }
        std::string wait()
        {
            std::unique_lock lock(mutex_);
            // The predicate is tested before blocking, so an answer given before wait() was called
            // is not missed. Without an answer the wait ends after five seconds with an empty
            // text, and the test fails instead of hanging.
            done_.wait_for(lock, std::chrono::seconds(5), [&] { return text_.has_value(); });
            return text_.value_or("");
        }

    private:
        std::mutex mutex_;
        std::condition_variable done_;
        std::optional<std::string> text_;
    };

    FakeApplication application;
    std::mutex mainMutex; // the "main thread": one posted work at a time
    auto services = application.services();
    // The mutex is not recursive: work run here must not call onMain again from inside itself, or
    // it would block on its own lock.
    services.onMain = [&mainMutex](std::function<void()> work) {
        std::lock_guard lock(mainMutex);
        work();
    };
    EjectRequests requests(services);

    InstanceChannel::Message message;
    message.eject = Request{Request::Step::prepare, "usb:1", "Travel"}.toJson().dump();
    auto reply = std::make_shared<Recorded>();
    requests.serve(message, reply);
    const auto decoded = EjectDriveIntent::Answer::decode(reply->wait());
    ASSERT_TRUE(decoded.ok());
    EXPECT_TRUE(decoded.value().text.starts_with("Eject Travel?")) << decoded.value().text;

    message.eject = R"({"step":"format","id":"x","name":"x"})";
    // A fresh reply is needed: the first one already holds a text, so its wait() would return the
    // earlier answer at once.
    auto refused = std::make_shared<Recorded>();
    requests.serve(message, refused);
    EXPECT_TRUE(refused->wait().starts_with("refused: ")) << "answered at once, on the channel's thread";
}

// The outcome read is this request's own: a refusal an earlier eject left is
// forgotten when this one starts. Here the store starts no eject at all (it
// has no ejector), so the request ends as one that never started, not with
// the earlier eject's words.
TEST(EjectRequests, AnEarlierRefusalIsNotThisRequestsOutcome)
{
    StoreWorld::World world;
    auto backup = StoreWorld::usbDrive("Backup", "1-1");
    backup.mountPoint = "/Volumes/Backup";
    backup.hasVolumes = true;
    backup.volumes.push_back({"Backup", "/Volumes/Backup", std::nullopt, false, std::nullopt});
    world.attached = {backup};
    auto store = world.make();
    world.refresh(*store);
    store->setEjectStates({{backup.listKey(), EjectState{EjectState::Kind::refused, "The drive was busy an hour ago."}}});

    auto services = EjectRequests::Services::forStore(
        *store, [](double) { return true; }, [](std::function<void()> work) { work(); }, world.clock);
    int sleeps = 0;
    // Replaces only the sleep, after forStore() has filled the services in; the others still work
    // on the real store.
    services.sleep = [&sleeps](double) { ++sleeps; };
    EjectRequests requests(services);
    const auto answer = requests.answer(Request{Request::Step::eject, "Backup", "Backup"});
    ASSERT_TRUE(answer.problem.has_value());
    // Had the old refusal been read, the problem would be an ejectFailed with its words, and the
    // watch would not have gone through 8 sleeps. The count also shows that preparing succeeded
    // and the watch was reached.
    EXPECT_EQ(*answer.problem, IntentProblem::cannotEject("Backup", false));
    EXPECT_EQ(sleeps, 8);
    // The old refusal is gone from the store itself, not merely left out of the answer.
    EXPECT_FALSE(store->ejectState(store->allDrives().front()).has_value());
}
