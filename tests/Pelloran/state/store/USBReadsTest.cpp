/*
 * Drives the store's USB hand-over reads from start to end without any hardware. startUSBRead puts
 * a job in the world's held background work; settle runs it, and with it the scripted check, which
 * sends its steps back through the store's queue and returns an outcome. The tests then look at
 * what is left behind: the read state shown on the drive's card, the stored report, the approvals
 * in memory and in the settings, and the calls the guide received. A change to the script between
 * startUSBRead and settle still takes effect, because the script is read when the job runs.
 */
#include "GuideRecord.h"
#include "StoreWorld.h"

#include <gtest/gtest.h>

using namespace StoreWorld;
using Pelloran::CheckProblem;
using Pelloran::USBReadState;
using Pelloran::USBStep;
namespace USBHealth = Pelloran::USBHealth;

namespace {

// The drive inside is left blank because the tests look the report up by the archive drive's USB
// key and count it, and do not read its contents.
DriveKit::HealthReport report()
{
    return DriveKit::HealthReport(DriveKit::Drive{}, "ATA SMART over USB", "WDC", std::nullopt, std::nullopt, false, 90,
                                  30, 1000, 1'000'000, {}, {});
}

// The hand-over as the store sees it: the test scripts its steps and outcome.
struct ScriptedCheck {
    // Left empty, the hand-over reports no step and never calls onRead, so a report reaches the
    // store through the outcome alone.
    std::vector<USBStep> steps;
    // Unless a test replaces it, the hand-over ends as cancelled with the drive given back. The
    // second value says whether the drive came back: with false, the store counts it as away.
    USBHealth::Outcome outcome{Support::failure(USBHealth::Error(USBHealth::Failure::of(USBHealth::Failure::Kind::cancelled))), true};
    std::function<void(USBStep)> onStep;           // kept for a late step
    // Kept from the latest run so that a test can ask, after the hand-over has ended, whether the
    // store requested a stop.
    std::stop_token stop;
    int runs = 0;
    bool lastApproved = false;
    // Runs after each step is applied, as the user might act then.
    std::function<void(USBStep)> afterStep;
};

// The order of the members matters. The store is destroyed before the script, the guide and the
// world, and its environment points into these three.
struct USBReads : ::testing::Test {
    World world;
    GuideRecord guide;
    ScriptedCheck check;
    std::unique_ptr<DriveStore> store;
    // Gets the BSD name "disk-archive" and the signature "174C:55AA:1000000000000" from the
    // helpers. Approvals go by that signature, reports and running reads by the USB key.
    DriveSummary archive = usbDrive("archive", "0x1100-1000", Tier::limited);
    // Read when the store is built, so a test that sets it must call makeStore again afterwards.
    bool runsHandOver = false; // the program runs the hand-over (its switch may be on)

    void SetUp() override { makeStore(&guide); }
    // The store, with the guide of a Mac's accessory menu or, as on this
    // computer, none (Pelloran's own question is the hand-over there).
    void makeStore(Pelloran::HandOverGuide* shownGuide)
    {
        // A test may call this a second time. The old store goes first, so that two stores never
        // work on the same world; settings and counters in the world carry over.
        store.reset();
        auto env = world.environment();
        // A drive is found by its BSD name alone. Any other name counts as unplugged, which is how
        // the "gone" case below is refused.
        env.findDrive = [this](const std::string& name) -> std::optional<DriveKit::Drive> {
            if (name != archive.bsdName) return std::nullopt;
            DriveKit::Drive drive;
            drive.bsdName = name;
            return drive;
        };
        // Runs inside the held job, on the test's own thread, so draining the queue here lets the
        // store react between two steps. A cancel or a stop made in reaction to one step is
        // therefore seen before the next one is sent.
        env.checkOverUSB = [this](const DriveKit::Drive&, const std::string&, bool approved, bool, std::function<void(USBStep)> onStep,
                                  std::stop_token stop, std::function<void(const DriveKit::HealthReport&)> onRead) {
            ++check.runs;
            check.lastApproved = approved;
            check.onStep = onStep;
            check.stop = stop;
            for (const auto step : check.steps) {
                onStep(step);
                // As the hand-over does, the report goes out once the drive is read.
                if (step == USBStep::reading && check.outcome.result.ok()) onRead(check.outcome.result.value());
                world.queue.drain(); // the store applies each step before the next comes
                if (check.afterStep) check.afterStep(step);
                // Looked at after the step has been applied and afterStep has run. A stopped
                // hand-over still reports that it is returning the drive, then ends as cancelled
                // whatever outcome was scripted.
                if (stop.stop_requested()) {
                    onStep(USBStep::returning);
                    return USBHealth::Outcome{
                        Support::failure(USBHealth::Error(USBHealth::Failure::of(USBHealth::Failure::Kind::cancelled))), true};
                }
            }
            return check.outcome;
        };
        env.guide = shownGuide;
        world.attached = {archive};
        world.usbAccess = true;
        env.usbAvailable = runsHandOver;
        store = std::make_unique<DriveStore>(env, false);
        // The store must have listed the drive before a test starts a read of it. This also leaves
        // no job waiting, so the tests can count from zero.
        world.refresh(*store);
    }
    std::optional<USBReadState> state() const { return store->usbReadState(archive); }
};

} // namespace

TEST_F(USBReads, AReadNotPossibleChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(DriveSummary&)> edit;
    };
    const std::vector<Case> cases{
        {"NVMe bridge", [](DriveSummary& d) { d.usbNVMeBridge = true; }},
        {"RAID member", [](DriveSummary& d) { d.isRAIDMember = true; }},
        {"no USB key", [](DriveSummary& d) { d.usbKey.reset(); }},
        {"gone", [](DriveSummary& d) { d.bsdName = "disk99"; }},
    };
    for (const auto& c : cases) {
        // A fresh copy each time, so that a case differs from the readable drive in one property
        // and the refusal can be put down to it.
        auto drive = archive;
        c.edit(drive);
        EXPECT_FALSE(store->startUSBRead(drive, false)) << c.name;
        EXPECT_TRUE(store->usbReadStates().empty()) << c.name;
        EXPECT_TRUE(store->usbReads().empty()) << c.name;
    }
    EXPECT_TRUE(store->startUSBRead(archive, false));
    EXPECT_FALSE(store->startUSBRead(archive, false)) << "one hand-over per drive at a time";
    // The four refused cases and the second start queued nothing: the one job waiting belongs to
    // the accepted read.
    EXPECT_EQ(world.background.waiting(), 1u);
}

TEST_F(USBReads, ASuccessfulReadKeepsItsReportAndApprovesTheDrive)
{
    check.steps = {USBStep::unmounting, USBStep::waitingForAssignment, USBStep::reading, USBStep::returning};
    check.outcome = USBHealth::Outcome{report(), true};
    ASSERT_TRUE(store->startUSBRead(archive, false));
    EXPECT_EQ(state(), USBReadState(USBStep::unmounting)) << "shown at once, before the hand-over reports";
    EXPECT_TRUE(store->isReadingOverUSB(*archive.usbKey));
    world.settle();
    EXPECT_FALSE(check.lastApproved);
    // The exact list matters: one update per step, and a success ends with "close", where a failed
    // or cancelled read ends with "finish".
    EXPECT_EQ(guide.calls, (std::vector<std::string>{"update archive unmounting", "update archive waitingForAssignment",
                                                     "update archive reading", "update archive returning", "close"}));
    EXPECT_FALSE(state().has_value());
    EXPECT_FALSE(store->isReadingOverUSB(*archive.usbKey));
    EXPECT_EQ(store->usbReports().count(*archive.usbKey), 1u);
    EXPECT_EQ(store->usbApprovals().approved.count(*archive.usbSignature), 1u);
    // The approval is also written to the settings, not just held by this store.
    EXPECT_EQ(world.defaults.stringArray("approvedUSB"), std::vector<std::string>{*archive.usbSignature});
    EXPECT_FALSE(store->isAway(archive));
    EXPECT_TRUE(world.arrivalsChecked.empty()) << "a read the user asked for posts no notice";

    // The next read of an approved drive waits longer before guiding.
    ASSERT_TRUE(store->startUSBRead(archive, false));
    world.settle();
    EXPECT_TRUE(check.lastApproved);
}

TEST_F(USBReads, AFailedReadShowsItsProblemAndTellsTheGuide)
{
    struct Case {
        const char* name;
        USBHealth::Error error;
        std::optional<std::string> title;
        std::string guideCall;
    };
    // The cases share one store, so their order counts: "unplugged" follows a case that left a
    // problem, and its empty state shows that the new read cleared it.
    const std::vector<Case> cases{
        {"never handed over", USBHealth::Failure::of(USBHealth::Failure::Kind::notAssigned),
         std::string("archive wasn't handed over"), "finish archive timed out"},
        {"in use",
         USBHealth::Failure::unmount(USBHealth::UnmountOutcome{USBHealth::UnmountOutcome::Kind::busy,
                                                               std::string("Preview (PID 512) has /media/a/x open"), 0}),
         std::string("archive is in use"), "finish archive"},
        {"unplugged", USBHealth::Failure::of(USBHealth::Failure::Kind::unplugged), std::nullopt, "finish archive"},
    };
    for (const auto& c : cases) {
        // Cleared so that the last call checked below belongs to this case's read.
        guide.calls.clear();
        check.steps = {USBStep::unmounting, USBStep::returning};
        check.outcome = USBHealth::Outcome{Support::failure(c.error), true};
        ASSERT_TRUE(store->startUSBRead(archive, false)) << c.name;
        world.settle();
        if (c.title) {
            ASSERT_TRUE(state().has_value()) << c.name;
            ASSERT_TRUE(std::holds_alternative<CheckProblem>(*state())) << c.name;
            EXPECT_EQ(std::get<CheckProblem>(*state()).title, *c.title) << c.name;
        } else {
            EXPECT_FALSE(state().has_value()) << c.name;
        }
        EXPECT_EQ(guide.calls.back(), c.guideCall) << c.name;
        EXPECT_TRUE(store->usbApprovals().approved.empty()) << c.name;
    }
}

TEST_F(USBReads, AnAutomaticReadTheSystemKeepsIsStoppedWithoutAGuide)
{
    store->setUSBApprovals(Pelloran::USBApprovals{{*archive.usbSignature}});
    // The script's outcome stays the plain cancelled one, which by itself leaves no problem (see
    // AUserWhoSaysNoCancelsLikeCancel). The problem expected below must come from the store's own
    // decision about the wait.
    check.steps = {USBStep::unmounting, USBStep::waitingForAssignment};
    ASSERT_TRUE(store->startUSBRead(archive, true));
    world.settle();
    EXPECT_EQ(std::count(guide.calls.begin(), guide.calls.end(), "update archive waitingForAssignment"), 0)
        << "an automatic read never guides";
    ASSERT_TRUE(state().has_value());
    EXPECT_EQ(std::get<CheckProblem>(*state()), CheckProblem::notHandedOverOnArrival("archive"));
    EXPECT_TRUE(store->usbApprovals().approved.empty()) << "no automatic read for it until it is handed over again";
    EXPECT_EQ(world.defaults.stringArray("approvedUSB"), std::vector<std::string>{});
    EXPECT_TRUE(store->declinedUSBReads().empty());
}

// Without a guide (this computer), the wait is for Pelloran's own question:
// the guide delay passing stops nothing, the read goes on to its end, and
// the drive stays approved. Nothing says the system kept the drive.
TEST_F(USBReads, AnAutomaticReadWithoutAGuideWaitsForTheAnswer)
{
    // Rebuilt before the approval is given, since the approval is set on the store that will do
    // the read.
    makeStore(nullptr);
    store->setUSBApprovals(Pelloran::USBApprovals{{*archive.usbSignature}});
    check.steps = {USBStep::unmounting, USBStep::waitingForAssignment, USBStep::reading, USBStep::returning};
    check.outcome = USBHealth::Outcome{report(), true};
    ASSERT_TRUE(store->startUSBRead(archive, true));
    world.settle();
    EXPECT_FALSE(check.stop.stop_requested()) << "the guide delay stops no read the user is answering";
    EXPECT_FALSE(state().has_value()) << "read, no problem";
    EXPECT_EQ(store->usbApprovals().approved, std::set<std::string>{*archive.usbSignature});
    EXPECT_TRUE(store->declinedUSBReads().empty());
}

TEST_F(USBReads, CancellingRemembersTheStepAndLeavesNoProblem)
{
    check.steps = {USBStep::unmounting, USBStep::waitingForAssignment, USBStep::reading};
    // Empty until the callback runs, so a cancel that never took place fails the check instead of
    // passing as false.
    std::optional<bool> readingDuringCancel;
    check.afterStep = [&](USBStep step) {
        if (step != USBStep::waitingForAssignment) return;
        store->cancelUSBRead(archive);
        readingDuringCancel = store->isReadingOverUSB(*archive.usbKey);
    };
    ASSERT_TRUE(store->startUSBRead(archive, false));
    world.settle();
    EXPECT_EQ(readingDuringCancel, true) << "the key stays until the hand-over has ended";
    EXPECT_TRUE(check.stop.stop_requested());
    EXPECT_FALSE(state().has_value());
    // The step at the time of the cancel is kept, although the hand-over still reported
    // "returning" afterwards.
    EXPECT_EQ(store->cancelledUSBStep(archive), USBStep::waitingForAssignment);
    EXPECT_FALSE(store->isReadingOverUSB(*archive.usbKey));
    EXPECT_EQ(guide.calls.back(), "finish archive");

    // A new read forgets the cancelled step.
    check.afterStep = {};
    ASSERT_TRUE(store->startUSBRead(archive, false));
    EXPECT_FALSE(store->cancelledUSBStep(archive).has_value());
}

TEST_F(USBReads, AUserWhoSaysNoCancelsLikeCancel)
{
    // Nobody calls cancelUSBRead here: the hand-over ends as cancelled by itself. "Returning" is
    // not remembered as the step reached, hence unmounting below.
    check.steps = {USBStep::unmounting, USBStep::returning};
    ASSERT_TRUE(store->startUSBRead(archive, false));
    world.settle();
    EXPECT_FALSE(state().has_value());
    EXPECT_EQ(store->cancelledUSBStep(archive), USBStep::unmounting)
        << "so the card says the check was cancelled, not done, at the line it had reached";
}

TEST_F(USBReads, AStepThatComesAfterTheEndChangesNothing)
{
    check.steps = {USBStep::reading};
    check.outcome = USBHealth::Outcome{Support::failure(USBHealth::Error(USBHealth::Failure::read("No answer."))), true};
    ASSERT_TRUE(store->startUSBRead(archive, false));
    world.settle();
    ASSERT_TRUE(state().has_value());
    // A copy, to compare with after the late step has gone through the queue.
    const auto ended = *state();
    check.onStep(USBStep::returning); // late, from the finished hand-over's thread
    world.settle();
    EXPECT_EQ(state(), ended);
}

TEST_F(USBReads, ADriveThatDidNotComeBackKeepsItsReportWithANote)
{
    check.outcome = USBHealth::Outcome{report(), false};
    ASSERT_TRUE(store->startUSBRead(archive, false));
    // The drive read now names the report as one without a drive. For a drive that is away, that
    // must not drop it.
    world.staleReports = {*archive.usbKey};
    world.settle();
    EXPECT_EQ(store->usbReports().count(*archive.usbKey), 1u);
    EXPECT_TRUE(store->isAway(archive));
    EXPECT_FALSE(state().has_value());
}

// Given back, the drive stays away: its plug-in card stays up to say so, its
// report waits for its return though the read finds no drive for it, the
// reads list it from that report, and it keeps the hand-over's answer it
// had when it was taken.
TEST_F(USBReads, ADriveThatStaysAwayAfterItsCheckKeepsItsCardAndReport)
{
    runsHandOver = true;
    makeStore(&guide);
    // The read now offers the hand-over for this key; leaving the value unset would mean every USB
    // drive.
    world.usbHandOverKeys = std::set<std::string>{*archive.usbKey};
    world.refresh(*store);
    ASSERT_TRUE(store->usbHandOverOffered(archive));
    check.outcome = USBHealth::Outcome{report(), false};
    store->setArrival(Pelloran::StoreArrival{archive.id, world.clock.now(), archive.usbKey, false});
    ASSERT_TRUE(store->startUSBRead(archive, false));
    // The read finds no drive for the report, and lists the drive from it.
    world.staleReports = {*archive.usbKey};
    // An empty set, not an unset value: from here on the reads offer the hand-over for no drive.
    // If it is still offered below, that is the answer kept from before.
    world.usbHandOverKeys = std::set<std::string>{};
    world.settle();
    // A further whole refresh, so that the last recorded options come from a read asked for when
    // the store already knew the drive was away. The scripted read returns the attached list
    // whatever it is asked, so the options are what show the store's request.
    world.refresh(*store);
    EXPECT_EQ(ids(store->allDrives()), std::vector<std::string>{archive.id});
    EXPECT_TRUE(store->arrival().has_value()) << "the card stays for its note";
    EXPECT_EQ(store->usbReports().count(*archive.usbKey), 1u) << "the report is kept while the drive is away";
    EXPECT_TRUE(store->isAway(archive));
    EXPECT_EQ(world.readOptions.back().awayAfterHandOver, std::set<std::string>{*archive.usbKey})
        << "the read lists it from its report";
    EXPECT_TRUE(store->usbHandOverOffered(archive)) << "just read over the hand-over, it keeps that answer";

    // Back at last, the drive finds its report and is asked afresh.
    world.staleReports.clear();
    world.refresh(*store);
    EXPECT_EQ(store->usbReports().count(*archive.usbKey), 1u);
    EXPECT_FALSE(store->isAway(archive));
    // The reads still offer no hand-over, so once the drive is back the kept answer gives way to
    // theirs.
    EXPECT_FALSE(store->usbHandOverOffered(archive));
    world.refresh(*store);
    EXPECT_TRUE(world.readOptions.back().awayAfterHandOver.empty()) << "back, it is read as ever";
}

TEST_F(USBReads, AnAutomaticReadThatSucceedsPostsTheCheckedNotice)
{
    check.outcome = USBHealth::Outcome{report(), true};
    // Starts although the drive was never approved: startUSBRead does not itself refuse an
    // automatic read for lack of approval.
    ASSERT_TRUE(store->startUSBRead(archive, true));
    world.settle();
    EXPECT_EQ(world.arrivalsChecked, std::vector<std::string>{"archive"});
    store->forgetApprovedUSBDrives();
    EXPECT_TRUE(store->usbApprovals().approved.empty());
    // Forgetting stores an empty list, so the next launch finds no approval either.
    EXPECT_EQ(world.defaults.stringArray("approvedUSB"), std::vector<std::string>{});
}
