/*
 * Checks what a drive's arrival card shows at each moment: its step lines, markers, tones, facts
 * line and buttons. The tests set ArrivalProgress's public fields directly and read the answers
 * back, so no clock, drive or real read takes part. Two flows are covered: a quick one of three
 * lines driven by quickStep, and a USB one of five lines worked out from state, cancelledStep and
 * finished together. The last test covers two static helpers, which pick the current drive out of
 * a list and tell when a read has ended.
 */
#include "Pelloran/rules/handover/ArrivalProgress.h"

#include <gtest/gtest.h>

using namespace Pelloran;

namespace {

// The model differs from the name on purpose, because the facts line shows a model only when it
// adds something to the name. The default tier matches the one usb() sets.
DriveSummary usbDrive(Tier tier = Tier::limited)
{
    DriveSummary drive;
    drive.id = "archive";
    drive.name = "Archive";
    drive.model = "WDC WD40EFRX";
    drive.kind = DriveSummary::Kind::usb;
    drive.tier = tier;
    drive.capacityBytes = 1'000'000'000'000;
    drive.link = "USB 10 Gb/s";
    drive.usbKey = "0x1100000-1000000000000";
    return drive;
}

// An empty state means that no read is reporting; cancelledStep and finished then decide where the
// card stands. The USB check is on offer, which is what brings up the retry and check buttons
// below.
ArrivalProgress usb(std::optional<USBReadState> state, std::optional<USBStep> cancelled = {}, bool finished = false)
{
    ArrivalProgress progress;
    progress.usbFlow = true;
    progress.state = std::move(state);
    progress.cancelledStep = cancelled;
    progress.finished = finished;
    progress.tier = Tier::limited;
    progress.offersUSBCheck = true;
    return progress;
}

// Only the step matters to these tests, since it fixes the line on which the card stops; the texts
// are filler.
CheckProblem problemAt(USBStep step) { return CheckProblem{step, "Couldn't read Archive's health", "Try again.", {}}; }

} // namespace

TEST(ArrivalProgress, TheQuickFlowPlaysItsThreeSteps)
{
    ArrivalProgress progress;
    progress.tier = Tier::healthy;
    const auto drive = usbDrive(Tier::healthy);
    EXPECT_EQ(progress.steps(drive), (std::vector<std::string>{"Detected: USB \u00b7 10 Gb/s", "Reading health data",
                                                               "Done. Nothing was written to the drive."}));
    // While a step runs, quickStep is the index of its line, and that line carries marker 1.
    for (int step = 0; step < 3; ++step) {
        progress.quickStep = step;
        EXPECT_EQ(progress.position(), step);
        EXPECT_FALSE(progress.complete());
        EXPECT_FALSE(progress.showsActions());
        EXPECT_EQ(progress.marker(step), 1);
    }
    // One past the last index (lines are 0 to 2), so no line is current any more and each takes
    // the finished marker 0.
    progress.quickStep = 3;
    EXPECT_TRUE(progress.complete());
    EXPECT_TRUE(progress.succeeded());
    EXPECT_TRUE(progress.showsActions());
    for (int line = 0; line < 3; ++line) {
        EXPECT_EQ(progress.marker(line), 0);
        EXPECT_EQ(progress.tone(line), 1);
    }
    EXPECT_EQ(progress.leadingButton(), ArrivalProgress::countdownButton);
}

TEST(ArrivalProgress, TheUSBFlowFollowsTheRead)
{
    const auto waiting = usb(USBReadState(USBStep::waitingForAssignment));
    EXPECT_EQ(waiting.position(), 1);
    EXPECT_TRUE(waiting.showsGuideHint());
    EXPECT_EQ(waiting.leadingButton(), ArrivalProgress::cancelButton);
    EXPECT_EQ(waiting.trailingButtons(), ArrivalProgress::openOnly);
    EXPECT_EQ(waiting.facts(usbDrive(), true), "Checking its health. It's unavailable for a few seconds.");

    const auto stopped = usb(USBReadState(problemAt(USBStep::reading)));
    EXPECT_EQ(stopped.position(), 2);
    EXPECT_EQ(stopped.marker(2), 2);
    EXPECT_EQ((std::vector<int>{stopped.tone(0), stopped.tone(1), stopped.tone(2), stopped.tone(3), stopped.tone(4)}),
              (std::vector<int>{1, 1, 0, 2, 1}));
    EXPECT_EQ(stopped.steps(usbDrive()).back(), "Stopped. Nothing was written to the drive.");
    EXPECT_EQ(stopped.facts(usbDrive(), true), "1\u00A0TB \u00b7 health not read");
    EXPECT_TRUE(stopped.complete());
    EXPECT_FALSE(stopped.succeeded());
    EXPECT_EQ(stopped.leadingButton(), ArrivalProgress::dismissButton);
    EXPECT_EQ(stopped.trailingButtons(), ArrivalProgress::openAndRetry);

    // A cancel that is still being carried out keeps the card at the cancelled step with its
    // Cancel button; only finished turns it into a stop. It then counts as succeeded, unlike the
    // problem above, because a cancel is not a failure.
    auto cancelling = usb(std::nullopt, USBStep::unmounting, false);
    EXPECT_EQ(cancelling.position(), 1);
    EXPECT_FALSE(cancelling.isStopped());
    EXPECT_EQ(cancelling.leadingButton(), ArrivalProgress::cancelButton);
    cancelling.finished = true;
    EXPECT_TRUE(cancelling.isStopped());
    EXPECT_TRUE(cancelling.complete());
    EXPECT_TRUE(cancelling.succeeded());
    EXPECT_EQ(cancelling.steps(usbDrive()).back(), "Cancelled. Nothing was written to the drive.");
    EXPECT_EQ(cancelling.facts(usbDrive(), true), "1\u00A0TB \u00b7 check its health over USB");
    EXPECT_EQ(cancelling.trailingButtons(), ArrivalProgress::openAndCheck);

    // With neither a state nor a cancelled step, finished alone decides between the start, 0, and
    // 5, one past the last of the five lines.
    auto ended = usb(std::nullopt);
    EXPECT_EQ(ended.position(), 0);
    ended.finished = true;
    EXPECT_EQ(ended.position(), 5);
    EXPECT_TRUE(ended.succeeded());
    for (int line = 0; line < 5; ++line) EXPECT_EQ(ended.marker(line), 0);
}

TEST(ArrivalProgress, TheFactsLineSaysWhatItCan)
{
    ArrivalProgress done;
    done.quickStep = 3;
    done.tier = Tier::limited;
    auto drive = usbDrive();
    EXPECT_EQ(done.facts(drive, true), "1\u00A0TB \u00b7 health not read") << "no check offered, no model for a limited drive";
    // The second argument tells whether this system can read health over USB; false swaps the
    // health part for what is needed.
    EXPECT_EQ(done.facts(drive, false), "1\u00A0TB \u00b7 health over USB needs macOS 27");
    // The bridge's own limit is named even though the system could read over USB.
    drive.usbNVMeBridge = true;
    EXPECT_EQ(done.facts(drive, true), "1\u00A0TB \u00b7 NVMe enclosure, health not readable over USB");
    drive = usbDrive(Tier::healthy);
    drive.lifeLeft = 85;
    EXPECT_EQ(done.facts(drive, true), "WDC WD40EFRX \u00b7 1\u00A0TB \u00b7 85% life left");
    // A model equal to the name is dropped, so the line starts at the capacity.
    drive.model = drive.name;
    EXPECT_EQ(done.facts(drive, true), "1\u00A0TB \u00b7 85% life left");
}

// The card follows its drive's row: a drive in another port that reports
// the same id (identical drives can share a serial, and a BSD name passes
// to the next drive plugged in) is another drive, never the card's.
TEST(ArrivalProgress, TheLiveDriveIsTheDriveInTheCardsRow)
{
    // byID shares the id but has another usbKey, and byKey the reverse, so each comparison shows
    // which of the two decides.
    auto given = usbDrive();
    auto byID = usbDrive();
    byID.usbKey = "elsewhere";
    byID.name = "by id";
    auto byKey = usbDrive();
    byKey.id = "other";
    byKey.name = "by key";
    auto thunderbolt = usbDrive();
    thunderbolt.kind = DriveSummary::Kind::thunderbolt;
    thunderbolt.usbKey.reset();
    auto thunderboltNow = thunderbolt;
    thunderboltNow.name = "by its id, its row";
    EXPECT_EQ(ArrivalProgress::liveDrive(given, {byID, byKey}).name, "by key");
    // Without a match the given drive itself comes back, so the caller has a drive to show even
    // for an empty list.
    EXPECT_EQ(ArrivalProgress::liveDrive(given, {byID}).name, "Archive");
    EXPECT_EQ(ArrivalProgress::liveDrive(given, {}).name, "Archive");
    // A drive without a usbKey is found by its id. byID comes first and has the same id, so taking
    // the first equal id would return the wrong drive.
    EXPECT_EQ(ArrivalProgress::liveDrive(thunderbolt, {byID, thunderboltNow}).name, "by its id, its row");
    // A read has ended when it was under way before and is now gone or holds a problem. No earlier
    // read, or false as the last argument, means no end.
    EXPECT_TRUE(ArrivalProgress::readEnded(USBReadState(USBStep::reading), std::nullopt, true));
    EXPECT_TRUE(ArrivalProgress::readEnded(USBReadState(USBStep::reading), USBReadState(problemAt(USBStep::reading)), true));
    EXPECT_FALSE(ArrivalProgress::readEnded(std::nullopt, std::nullopt, true));
    EXPECT_FALSE(ArrivalProgress::readEnded(USBReadState(USBStep::reading), std::nullopt, false));
}
