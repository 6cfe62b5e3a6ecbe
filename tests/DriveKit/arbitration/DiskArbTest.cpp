/*
 * Drives DriveKit's whole-disk unmount and mount calls against arbiters that answer on a fake
 * clock. A call sends a request and waits for its completion up to a limit; the answer becomes
 * success, a refusal with its reason, or a timeout. After a timeout the request is cancelled, but
 * its late answer still matters: whatever it took down is mounted again and noted in the log.
 * Waiting moves the shared manual clock, so long limits cost no real time, and tests advance it by
 * hand to let late answers arrive.
 */
#include "DriveKit/arbitration/DiskArb.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/diskarb/SimulatedDiskArb.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

using namespace DriveKit;
using namespace std::chrono_literals;
using Platform::SimulatedDiskArb;

namespace {

// The arbiter of unmount-answers.json on a fake clock (see the README for what each disk answers).
class DiskArbTest : public ::testing::Test {
protected:
    // Uses fatal checks because later steps dereference the results. A fatal failure in SetUp also
    // keeps the test body from running with an empty arbiter.
    void SetUp() override
    {
        auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/unmount-answers.json"));
        ASSERT_TRUE(machine.ok()) << machine.error().description;
        // The arbiter runs on the fixture's own clock, the same one the tests hand to the waits.
        auto made = SimulatedDiskArb::fromMachine(*machine.value(), clock, clock);
        ASSERT_TRUE(made.ok()) << made.error();
        arbiter = made.value();
    }

    // Time since the fixture was built, so it also includes waits from earlier in the same test.
    Support::Duration elapsed() const { return clock.uptime() - start; }

    Support::ManualClock clock;
    // Initialised from clock, which therefore has to be declared before it.
    Support::Duration start = clock.uptime();
    std::shared_ptr<SimulatedDiskArb> arbiter;
    std::vector<std::string> lines;
    // Captures this and appends to lines, so it can be handed to calls whose late answers are
    // logged after they have returned.
    DiskArb::Log log = [this](const std::string& line) { lines.push_back(line); };
};

// Folds success and failure into one string, so a table can hold either outcome in a single
// column.
std::string describe(const Support::Result<void, DiskArb::Failure>& result)
{
    return result.ok() ? "ok" : result.error().description();
}

// An arbiter whose unmounts never answer by themselves and that answers a
// cancelled one as having changed nothing, as the host's does when the
// request is cancelled before it took any volume down.
class UntouchedWhenCancelled final : public Platform::DiskArb {
public:
    Support::Result<RequestID, StartFailure> unmountWhole(std::string_view, Completion done) override
    {
        // The completion is kept and not called, which leaves the caller waiting until its limit
        // runs out.
        pending_ = std::move(done);
        return RequestID{1};
    }
    Support::Result<RequestID, StartFailure> mountWhole(std::string_view bsdName, Completion) override
    {
        // The request is recorded but its completion is dropped; the test needs to know whether a
        // mount was asked for, not how it ended.
        mounts.emplace_back(bsdName);
        return RequestID{2};
    }
    void cancel(RequestID) override
    {
        // exchange() empties pending_ before the completion runs, so a second cancel finds nothing
        // and the caller is answered once at most.
        if (pending_) std::exchange(pending_, {})(cancelledUntouched());
    }
    Support::Result<std::unique_ptr<Registration>, std::string> watch(Callbacks) override
    {
        return Support::failure(std::string("not watched here"));
    }

    std::vector<std::string> mounts; // disks asked to be mounted

private:
    Completion pending_;
};

} // namespace

TEST(DiskArb, AnUnmountCancelledBeforeItTookAnythingDownIsOnlyNoted)
{
    UntouchedWhenCancelled arbiter;
    Support::ManualClock clock;
    std::vector<std::string> lines;
    // Nothing answers within the 5 seconds, so the call gives up and cancels, and the cancellation
    // itself delivers the answer that nothing was unmounted.
    const auto result = DiskArb::unmountWhole(arbiter, clock, "sdb", 5, [&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(describe(result), "Timed out waiting for the drive.");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "the unmount of sdb was cancelled after the wait for it ended; nothing had been unmounted"}));
    // Mounting again is for disks that may have lost a volume. Here none did, so the log line is
    // the sole trace.
    EXPECT_TRUE(arbiter.mounts.empty()) << "nothing to mount again";
}

TEST_F(DiskArbTest, UnmountAnswersBecomeResults)
{
    struct Case {
        const char* disk;
        double limit;
        const char* outcome;     // "ok" or the failure's description
        Support::Duration waited; // on the caller's clock
    };
    // disk9 answers after 12 seconds: a limit of 30 returns ok at 12 s, a limit of 11.5 times out
    // at 11.5 s. disk6 refuses without a text, so its status number is shown instead. The names
    // that lead to no attached disk fail at once and spend none of their limit.
    const Case cases[] = {
        {"disk4", 30, "ok", 0s},
        {"disk5", 30, "macOS couldn't unmount the drive: Resource busy. Close any open files on it and try again.", 0s},
        {"disk6", 30,
         "macOS couldn't unmount the drive: status 0xF8DA0002. Close any open files on it and try again.", 0s},
        {"disk7", 30, "Timed out waiting for the drive.", 30s},
        {"disk9", 30, "ok", 12s},
        {"disk9", 11.5, "Timed out waiting for the drive.", 11500ms},
        {"disk13", 30, "The disk wasn't found.", 0s},
        {"disk99", 30, "The disk wasn't found.", 0s},
        {"../disk4", 30, "The disk wasn't found.", 0s},
        {"", 30, "The disk wasn't found.", 0s},
    };
    for (const auto& c : cases) {
        // All rows share one clock that keeps running, so the wait is measured from here and not
        // from the start of the test.
        const auto before = clock.uptime();
        const auto result = DiskArb::unmountWhole(*arbiter, clock, c.disk, c.limit, log);
        EXPECT_EQ(describe(result), c.outcome) << c.disk;
        // Answers at delay 0 come within the first slice of waiting.
        EXPECT_LE(clock.uptime() - before - c.waited, 10ms) << c.disk;
        // Together with the upper bound above, this pins the wait to within 10 ms: a timeout may
        // not come early, nor an answer late.
        EXPECT_GE(clock.uptime() - before, c.waited) << c.disk;
    }
    EXPECT_EQ(arbiter->isMounted("disk4s1"), false);
    EXPECT_EQ(arbiter->isMounted("disk4s2"), false);
    // disk5 refused as busy, so its volume must still be up.
    EXPECT_EQ(arbiter->isMounted("disk5s1"), true);
    const auto requests = arbiter->requests();
    // Shows that "not found" is decided before a request is made, not from an arbiter's answer.
    EXPECT_TRUE(std::none_of(requests.begin(), requests.end(), [](const auto& r) { return r.disk == "disk13"; }))
        << "a disk that is not attached is never asked";
}

TEST(DiskArb, ARefusalReadsAsTheDissentersTextElseItsStatus)
{
    struct Case {
        Platform::Dissenter dissenter;
        const char* text;
    };
    // The text is preferred, but an empty one is treated like a missing one. The fallback prints
    // the status as eight upper-case hex digits, padded with zeros, so 0 reads 0x00000000.
    const Case cases[] = {
        {{0xF8DA0002, std::string("Resource busy")}, "Resource busy"},
        {{0xF8DA0002, std::nullopt}, "status 0xF8DA0002"},
        {{0xF8DA0002, std::string()}, "status 0xF8DA0002"},
        {{0, std::nullopt}, "status 0x00000000"},
        {{0xDEADBEEF, std::nullopt}, "status 0xDEADBEEF"},
    };
    for (const auto& c : cases) EXPECT_EQ(DiskArb::dissenterText(c.dissenter), c.text);
}

TEST_F(DiskArbTest, ALimitOfZeroTakesOnlyAnAnswerAlreadyThere)
{
    // Zero, negative and NaN limits all have to mean "don't wait". NaN needs its own row because
    // every ordered comparison with it is false, so a plain "limit <= 0" check would let it
    // through.
    for (const double limit : {0.0, -1.0, std::nan("")}) {
        lines.clear();
        const auto result = DiskArb::unmountWhole(*arbiter, clock, "disk4", limit, log);
        EXPECT_EQ(describe(result), "Timed out waiting for the drive.") << limit;
        // Holds in each pass because nothing here moves the clock, not even the advance below.
        EXPECT_EQ(elapsed(), 0s);
        // The answer, already on its way, lands after the caller left: the disk is mounted again.
        clock.advance(0s);
        // The remount also restores disk4 for the next pass, which unmounts it again.
        EXPECT_EQ(arbiter->isMounted("disk4s1"), true);
        EXPECT_EQ(lines, (std::vector<std::string>{"disk4 was unmounted after the wait for it ended; mounting it again",
                                                   "disk4 is mounted again"}));
    }
}

TEST_F(DiskArbTest, AnUnmountThatLandsAfterTheCallerGaveUpIsUndone)
{
    // disk8 finishes its unmount at 45 s, well after the limit of 30.
    const auto result = DiskArb::unmountWhole(*arbiter, clock, "disk8", 30, log);
    EXPECT_EQ(describe(result), "Timed out waiting for the drive.");
    EXPECT_EQ(elapsed(), 30s);
    auto requests = arbiter->requests();
    ASSERT_EQ(requests.size(), 1u);
    // Cancelling is a request and not a guarantee: the simulated unmount still completes below,
    // which is why the late answer must be handled.
    EXPECT_TRUE(requests[0].cancelled) << "a request the caller gave up on is cancelled";
    // No outcome is known at this point, so there is nothing to report yet.
    EXPECT_TRUE(lines.empty());

    clock.advance(15s); // the arbiter finishes the unmount at 45 s
    // Read again because the earlier list is a snapshot from before the clock moved.
    requests = arbiter->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].kind, SimulatedDiskArb::Request::Kind::mount);
    EXPECT_EQ(requests[1].disk, "disk8");
    // The remount starts in the same instant the late answer arrives: 30 s of waiting plus the 15
    // s advance.
    EXPECT_EQ(requests[1].startedAt - start, 45s);
    EXPECT_EQ(arbiter->isMounted("disk8s1"), true);
    EXPECT_EQ(lines, (std::vector<std::string>{"disk8 was unmounted after the wait for it ended; mounting it again",
                                               "disk8 is mounted again"}));

    // A refusal that comes late may still have unmounted part of the disk: it is mounted again too.
    lines.clear();
    // This wait begins at 45 s on the shared clock, so the test advances it by a relative 20 s
    // afterwards.
    EXPECT_EQ(describe(DiskArb::unmountWhole(*arbiter, clock, "disk10", 30, log)), "Timed out waiting for the drive.");
    clock.advance(20s);
    EXPECT_EQ(lines, (std::vector<std::string>{"unmount of disk10 was refused after the wait for it ended (The volume is "
                                               "in use by Photos); mounting its volumes again",
                                               "disk10 is mounted again"}));
    EXPECT_EQ(arbiter->isMounted("disk10s1"), true);
}

TEST_F(DiskArbTest, MountReportsWhyItDidNotHappen)
{
    // Takes disk4 down first, so the following mount has two volumes to bring back.
    ASSERT_TRUE(DiskArb::unmountWhole(*arbiter, clock, "disk4", 30).ok());
    EXPECT_EQ(describe(DiskArb::mountWhole(*arbiter, clock, "disk4")), "ok");
    EXPECT_EQ(arbiter->isMounted("disk4s1"), true);
    EXPECT_EQ(arbiter->isMounted("disk4s2"), true);

    const auto refused = DiskArb::mountWhole(*arbiter, clock, "disk11");
    ASSERT_FALSE(refused.ok());
    // Failures compare by value, kind and reason included, independent of the wording checked on
    // the next line.
    EXPECT_EQ(refused.error(), DiskArb::Failure::mountRefused("Not privileged"));
    EXPECT_EQ(refused.error().description(), "macOS couldn't mount the drive again: Not privileged.");

    // Measured from here because the earlier calls share the clock. No limit is passed, so the 20
    // seconds are the mount's own default.
    const auto before = clock.uptime();
    EXPECT_EQ(describe(DiskArb::mountWhole(*arbiter, clock, "disk12")), "Timed out waiting for the drive.");
    EXPECT_EQ(clock.uptime() - before, 20s) << "a mount waits 20 seconds";

    EXPECT_EQ(describe(DiskArb::mountWhole(*arbiter, clock, "disk13")), "The disk wasn't found.");
    // A name that isn't a plain disk name is turned away as not found, as with unmounting.
    EXPECT_EQ(describe(DiskArb::mountWhole(*arbiter, clock, "disk4s1/..")), "The disk wasn't found.");
}

TEST_F(DiskArbTest, AMountAWatcherRefusesIsReportedWithItsText)
{
    Platform::DiskArb::Callbacks callbacks;
    // Returning nullopt lets a volume mount; returning a dissenter refuses it. disk4s1 is allowed
    // and disk4s2 is not.
    callbacks.approveMount = [](const Platform::DiskArb::MountEvent& volume) -> std::optional<Platform::Dissenter> {
        if (volume.bsdName == "disk4s2") return Platform::Dissenter{0xF8DA0002, std::string("Pelloran is checking this drive")};
        return std::nullopt;
    };
    auto registration = arbiter->watch(callbacks);
    ASSERT_TRUE(registration.ok());
    ASSERT_TRUE(DiskArb::unmountWhole(*arbiter, clock, "disk4", 30).ok());
    // One refused volume out of two is enough to fail the mount of the whole disk, and the
    // watcher's own text becomes the reason in the description.
    const auto result = DiskArb::mountWhole(*arbiter, clock, "disk4");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().description(), "macOS couldn't mount the drive again: Pelloran is checking this drive.");
}
