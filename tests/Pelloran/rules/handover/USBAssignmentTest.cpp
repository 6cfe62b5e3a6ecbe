/*
 * Checks how USBAssignment::waitForAccessory ends, on a manual clock, so that no real time passes.
 * A run is prepared first: answers, an unplugging or a stop are put on the clock, then
 * AssignmentRun::wait starts the assignment, and the wait itself moves the clock past them.
 * TimedAccess plays the system's side and feeds its answers to the listener the assignment
 * registers. The tests then read the result, the elapsed time, the calls for the guide and the
 * log.
 */
#include "Pelloran/rules/handover/USBAssignment.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace Pelloran;
using Kind = USBHealth::Failure::Kind;

using TestSupport::seconds;

namespace {

// Answers the listener at set times of the test's clock, as a user or the system would.
class TimedAccess final : public AccessoryAccess {
public:
    explicit TimedAccess(Support::ManualClock& clock) : clock_(clock) {}
    // Call this before the wait starts: listen schedules just the answers it finds at that moment.
    void answerAt(double at, Answer answer) { answers_.emplace_back(at, answer); }

    Token listen(const Request& request, Listener listener) override
    {
        requests.push_back(request);
        listening_ = true;
        for (const auto& [at, answer] : answers_) {
            // The callback stays on the clock after unlisten, so it looks at listening_ when it
            // fires and drops a late answer. Listener and answer are captured by copy, because
            // listen has returned by then.
            clock_.schedule(seconds(at), [this, listener, answer = answer] {
                if (listening_) listener(answer);
            });
        }
        return 7;
    }
    void unlisten(Token token) override
    {
        EXPECT_EQ(token, 7u);
        listening_ = false;
        ++unlistened;
    }

    std::vector<Request> requests;
    int unlistened = 0;

private:
    Support::ManualClock& clock_;
    std::vector<std::pair<double, Answer>> answers_;
    bool listening_ = false;
};

constexpr std::int64_t location = 0x1100000;

// The clock is declared first because access and start are initialised from it, in declaration
// order. As access keeps a reference to it, a run has to stay where it was made.
struct AssignmentRun {
    Support::ManualClock clock;
    std::shared_ptr<TimedAccess> access = std::make_shared<TimedAccess>(clock);
    std::vector<std::string> log;
    bool attached = true;
    int waitingCalls = 0;
    // Stays at -1 until the guide is called for, so a call at 0 s would still show.
    double waitingAt = -1;
    Support::Duration start = clock.uptime();

    Support::Result<void, USBHealth::Failure> wait(bool askUser, double guideAfter, std::stop_token stop = {})
    {
        USBAssignment::Services services{access, &clock, [this](std::int64_t) { return attached; },
                                         [this](const std::string& line) { log.push_back(line); }};
        // A local, destroyed before wait returns, so the tests can already see the unlisten call
        // and the closing release line.
        USBAssignment assignment(services, AccessoryAccess::Request{0x152d, 0x578, location, "Archive", askUser});
        auto result = assignment.waitForAccessory(
            guideAfter,
            [this] {
                ++waitingCalls;
                waitingAt = elapsed();
            },
            stop);
        return result;
    }
    double elapsed() const { return std::chrono::duration<double>(clock.uptime() - start).count(); }
};

} // namespace

TEST(USBAssignment, TakesOnlyTheDriveAtItsOwnLocation)
{
    AssignmentRun run;
    // Another drive of the same model, then one whose location cannot be read: both may be other drives.
    run.access->answerAt(1, {AccessoryAccess::Answer::Kind::assigned, location + 1});
    run.access->answerAt(1.5, {AccessoryAccess::Answer::Kind::assigned, std::nullopt});
    // The guide is due at 2 s, after both ignored answers and before this one: an ignored device
    // neither ends the wait nor holds the guide back.
    run.access->answerAt(5, {AccessoryAccess::Answer::Kind::assigned, location});
    const auto result = run.wait(true, 2);
    EXPECT_TRUE(result.ok());
    EXPECT_NEAR(run.elapsed(), 5, 0.1);
    EXPECT_EQ(run.waitingCalls, 1);
    EXPECT_NEAR(run.waitingAt, 2, 0.1);
    EXPECT_EQ(run.access->unlistened, 1) << "the assignment stops listening when it goes";
    EXPECT_EQ(run.log, (std::vector<std::string>{"waiting for the drive to be handed over",
                                                 "ignored a device at 0x1100001",
                                                 "ignored a device whose location could not be read",
                                                 "not handed over after 2 s; showing the guide",
                                                 "assigned to Pelloran: 0x1100000",
                                                 "released the drive to the system"}));
}

TEST(USBAssignment, EndsAtTheFirstOfItsLimits)
{
    struct Case {
        const char* name;
        bool askUser;
        std::optional<double> unplugAt;
        std::optional<double> stopAt;
        std::optional<double> declineAt;
        Kind expected;
        double endsAt;
    };
    // Pulled at 3.2 s, the drive is missed at about 4 s, not at once, while a stop or a refusal
    // counts at its own second. Without asking, the wait is over at 2 s, just when the guide would
    // have been due.
    const std::vector<Case> cases{
        {"nobody hands it over", true, std::nullopt, std::nullopt, std::nullopt, Kind::notAssigned, 120},
        {"not asked, not given", false, std::nullopt, std::nullopt, std::nullopt, Kind::notAssigned, 2},
        {"unplugged", true, 3.2, std::nullopt, std::nullopt, Kind::unplugged, 4},
        {"the caller stops it", true, std::nullopt, 6, std::nullopt, Kind::cancelled, 6},
        {"the user says no", true, std::nullopt, std::nullopt, 9, Kind::cancelled, 9},
    };
    for (const auto& c : cases) {
        AssignmentRun run;
        std::stop_source stop;
        // The callbacks refer to run and stop, which works because the clock moves only inside
        // run.wait, while both exist.
        if (c.unplugAt) run.clock.schedule(seconds(*c.unplugAt), [&run] { run.attached = false; });
        if (c.stopAt) run.clock.schedule(seconds(*c.stopAt), [&stop] { stop.request_stop(); });
        if (c.declineAt) run.access->answerAt(*c.declineAt, {AccessoryAccess::Answer::Kind::declined, std::nullopt});
        const auto result = run.wait(c.askUser, 2, stop.get_token());
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error().kind(), c.expected) << c.name;
        EXPECT_NEAR(run.elapsed(), c.endsAt, 0.11) << c.name;
        EXPECT_EQ(run.waitingCalls, c.askUser && c.endsAt > 2 ? 1 : 0) << c.name;
        EXPECT_EQ(run.log.back(), "released the drive to the system") << c.name;
        // The reason is logged before the release, so it is the last line but one.
        EXPECT_EQ(run.log[run.log.size() - 2], "stopped waiting: " + result.error().description()) << c.name;
    }
}
