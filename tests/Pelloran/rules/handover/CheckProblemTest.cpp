/*
 * Checks how failures of a USB health check become the words a person reads.
 * CheckProblem::forFailure takes the error, the drive's name and whether the system supports the
 * read, and gives back a step, title, advice and optional code, or nothing when there is nothing
 * to explain. A table runs one error per row through it; shorter tests cover the silent errors, an
 * older system and the notice for a drive macOS kept. The last test checks Failure::description(),
 * a separate one-sentence form that carries the code inside the text.
 */
#include "Pelloran/rules/handover/CheckProblem.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using DriveKit::CapturedUSBDrive;
using DriveKit::Checker;
using USBHealth::Failure;
using USBHealth::UnmountOutcome;

namespace {

// Wraps the failure in a Checker::Error, the form in which forFailure has to recognise it, so
// these rows also check that the inner kind is found through the wrapper.
USBHealth::Error capture(CapturedUSBDrive::Failure::Kind kind)
{
    return Checker::Error(CapturedUSBDrive::Failure::of(kind));
}

} // namespace

TEST(CheckProblem, EachErrorHasItsStepTitleAdviceAndCode)
{
    // One row of input and expected output. The name only labels a failed expectation, so that the
    // row can be found.
    struct Case {
        const char* name;
        USBHealth::Error error;
        USBStep step;
        std::string title;
        std::string advice;
        std::optional<std::string> code;
    };
    // The fallback advice, expected where the error offers nothing more specific to do, as in the
    // "not root" row.
    const std::string general = "Try again. If it keeps happening, unplug the drive, plug it back in, and check again.";
    const std::string enclosure = "The enclosure didn't pass the health request through to the drive. Try again. If it "
                                  "keeps happening, unplug the drive, plug it back in, and check again.";
    // The step follows the kind of error: checker and read failures belong to reading, unmount
    // outcomes to unmounting, and a missing hand-over to waitingForAssignment. The unmount rows
    // also fix how the holder's text joins the advice: "Preview has it open" gains a full stop,
    // the same text with one is left alone, text of several lines is followed by a line break
    // instead, and no text leaves the advice by itself. Only the refused outcome has a code,
    // padded to eight digits, so 5 becomes 00000005.
    const std::vector<Case> cases{
        {"not allowed", capture(CapturedUSBDrive::Failure::Kind::notAllowed), USBStep::reading,
         "macOS didn't let Pelloran read Archive",
         "In System Settings \u2192 Privacy & Security \u2192 Files & Folders, turn on Removable Volumes for Pelloran, "
         "then check again.",
         std::nullopt},
        {"no bulk-only", capture(CapturedUSBDrive::Failure::Kind::noBulkOnlySetting), USBStep::reading,
         "Couldn't read Archive's health", enclosure, std::nullopt},
        {"gone", capture(CapturedUSBDrive::Failure::Kind::deviceNotFound), USBStep::reading,
         "Couldn't read Archive's health",
         "The drive disappeared while Pelloran was reading it. Plug it back in and check again.", std::nullopt},
        {"not root", capture(CapturedUSBDrive::Failure::Kind::notRoot), USBStep::reading,
         "Couldn't read Archive's health", general, std::nullopt},
        {"library busy", Checker::Error(Checker::Failure::busy("dd (PID 4) has /dev/sdb open")), USBStep::reading,
         "Couldn't read Archive's health",
         "Something is using the drive. Close any files or apps using it, then try again.", std::nullopt},
        {"in use with a sentence", Failure::unmount(UnmountOutcome{UnmountOutcome::Kind::busy, "Preview has it open.", 0}),
         USBStep::unmounting, "Archive is in use",
         "Preview has it open. Close any files or apps using it, then try again.", std::nullopt},
        {"in use with a clause", Failure::unmount(UnmountOutcome{UnmountOutcome::Kind::busy, "Preview has it open", 0}),
         USBStep::unmounting, "Archive is in use",
         "Preview has it open. Close any files or apps using it, then try again.", std::nullopt},
        // A line per process that holds the drive, then the advice on a line of its own.
        {"in use by two processes",
         Failure::unmount(UnmountOutcome{UnmountOutcome::Kind::busy,
                                         "Preview (PID 512) has /Volumes/Notes/todo.txt open\nzsh (PID 640) has its "
                                         "working folder at /Volumes/Notes/drafts",
                                         0}),
         USBStep::unmounting, "Archive is in use",
         "Preview (PID 512) has /Volumes/Notes/todo.txt open\nzsh (PID 640) has its working folder at "
         "/Volumes/Notes/drafts\nClose any files or apps using it, then try again.",
         std::nullopt},
        {"in use without a word", Failure::unmount(UnmountOutcome{UnmountOutcome::Kind::busy, std::nullopt, 0}),
         USBStep::unmounting, "Archive is in use", "Close any files or apps using it, then try again.", std::nullopt},
        {"refused", Failure::unmount(UnmountOutcome{UnmountOutcome::Kind::refused, std::nullopt, 5}),
         USBStep::unmounting, "macOS wouldn't unmount Archive",
         "Try again in a moment. If it keeps happening, eject it, plug it back in, and check again.",
         std::string("00000005")},
        {"no answer", Failure::unmount(UnmountOutcome{UnmountOutcome::Kind::noAnswer, std::nullopt, 0}),
         USBStep::unmounting, "macOS didn't answer", "Try again in a moment.", std::nullopt},
        {"read text", Failure::read("The bridge said no."), USBStep::reading, "Couldn't read Archive's health",
         "The bridge said no.", std::nullopt},
        {"unavailable", Failure::of(Failure::Kind::unavailable), USBStep::unmounting,
         "Pelloran can't read Archive over USB", "Pelloran still tracks its read and write errors.", std::nullopt},
        {"not handed over", Failure::of(Failure::Kind::notAssigned), USBStep::waitingForAssignment,
         "Archive wasn't handed over",
         "When macOS asks, choose \u201CUse with Pelloran\u201D in the menu bar, then try again.", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto problem = CheckProblem::forFailure(c.error, "Archive", true);
        // An assertion rather than an expectation, because the lines below dereference the
        // optional. It ends the whole test, so rows after a missing problem are not run.
        ASSERT_TRUE(problem.has_value()) << c.name;
        EXPECT_EQ(problem->step, c.step) << c.name;
        EXPECT_EQ(problem->title, c.title) << c.name;
        EXPECT_EQ(problem->advice, c.advice) << c.name;
        // Compares optionals, so a row with no code also fails if one turns up.
        EXPECT_EQ(problem->code, c.code) << c.name;
    }
}

TEST(CheckProblem, CancelledAndUnpluggedNeedNoExplanation)
{
    // An empty optional is the answer here, so callers must test the result before they use it. A
    // cancel was the person's own choice, and an unplugged drive explains itself.
    EXPECT_FALSE(CheckProblem::forFailure(Failure::of(Failure::Kind::cancelled), "Archive", true));
    EXPECT_FALSE(CheckProblem::forFailure(Failure::of(Failure::Kind::unplugged), "Archive", true));
}

TEST(CheckProblem, AnOlderSystemIsToldWhatItNeeds)
{
    // The same error as the table's "unavailable" row; only the last argument differs, and it
    // replaces the advice about tracked errors with the system requirement.
    const auto problem = CheckProblem::forFailure(Failure::of(Failure::Kind::unavailable), "Archive", false);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->advice, "Reading health over USB needs macOS 27.");
    // Made from the name alone, without an error. It shares its step with the notAssigned failure
    // but has a title of its own, so the two cases stay distinct to the reader.
    const auto kept = CheckProblem::notHandedOverOnArrival("Archive");
    EXPECT_EQ(kept.step, USBStep::waitingForAssignment);
    EXPECT_EQ(kept.title, "macOS kept Archive this time");
    EXPECT_FALSE(kept.code);
}

TEST(USBHealthFailure, RefusalsCarryTheirCodeInTheSentence)
{
    // The given reason follows the colon, then a full stop and the code as eight upper-case hex
    // digits: 0xC becomes 0000000C.
    const auto failure = Failure::unmount(UnmountOutcome{UnmountOutcome::Kind::refused, std::string("volume busy"), 0xC});
    EXPECT_EQ(failure.description(), "Couldn't unmount the drive: volume busy. (0000000C)");
    // With no reason given, a sentence about what macOS refused and what to do takes its place,
    // and the code still closes the text. This code fills all eight digits, so nothing is padded.
    const auto mac = Failure::unmount(UnmountOutcome{UnmountOutcome::Kind::refused, std::nullopt, 0xF8DA0009});
    EXPECT_EQ(mac.description(),
              "Couldn't unmount the drive: macOS didn't let Pelloran eject this drive. Eject it in Finder. (F8DA0009)");
}
