/*
 * Turns a failed USB health read into what the user is shown: the step it stopped at, a title,
 * advice and, for a refused unmount, a status code. An error of the health read itself is sorted
 * by its kind, with a busy unmount worded from the system's explanation. An error from the drive
 * library gets its advice by its own type, with a general text when nothing more exact fits. A
 * cancelled read or an unplugged drive produces no problem at all.
 */
#include "Pelloran/rules/handover/CheckProblem.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <fmt/format.h>

namespace Pelloran {

namespace {

using CaptureKind = DriveKit::CapturedUSBDrive::Failure::Kind;

const std::string& generalAdvice()
{
    // Looked up once: the same text for the rest of the process.
    static const std::string advice =
        text("Try again. If it keeps happening, unplug the drive, plug it back in, and check again.");
    return advice;
}

} // namespace

// Puts the system's explanation before the advice and joins them as sentences: "Photos has it
// open" gains a full stop, while "Photos has it open." is not given a second one. A missing and an
// empty explanation both leave the advice alone, and that first test also makes it valid to look
// at the last character below.
std::string CheckProblem::inUseAdvice(const std::optional<std::string>& explanation)
{
    if (!explanation || explanation->empty()) return text("Close any files or apps using it, then try again.");
    // A line per process that holds the drive: the advice stands on a line of
    // its own after the last, not run on as if it ended that process's line.
    if (explanation->find('\n') != std::string::npos) {
        return *explanation + "\n" + text("Close any files or apps using it, then try again.");
    }
    if (explanation->back() == '.') return formatted("%@ Close any files or apps using it, then try again.", {*explanation});
    return formatted("%@. Close any files or apps using it, then try again.", {*explanation});
}

// Tries the checker's own failure first, then the capture's. An error that is neither gets the
// general advice.
std::string CheckProblem::adviceFor(const DriveKit::Checker::Error& error)
{
    if (const auto* failure = std::get_if<DriveKit::Checker::Failure>(&error)) {
        if (failure->kind() == DriveKit::Checker::Failure::Kind::busy) {
            return text("Something is using the drive. Close any files or apps using it, then try again.");
        }
        // Apart from busy, a checker failure is shown in its own words.
        return failure->description();
    }
    if (const auto* capture = std::get_if<DriveKit::CapturedUSBDrive::Failure>(&error)) {
        switch (capture->kind()) {
        case CaptureKind::captureFailed:
            return text("macOS didn't hand the drive over. Try again. If it keeps happening, unplug the drive, plug it "
                        "back in, and check again.");
        case CaptureKind::transport:
            return text("The connection dropped while Pelloran was reading. Try again, or try another cable or port.");
        case CaptureKind::commandFailed:
        case CaptureKind::noMassStorageInterface:
        case CaptureKind::noBulkOnlySetting:
        case CaptureKind::pipes:
            return text("The enclosure didn't pass the health request through to the drive. Try again. If it keeps "
                        "happening, unplug the drive, plug it back in, and check again.");
        case CaptureKind::deviceNotFound:
            return text("The drive disappeared while Pelloran was reading it. Plug it back in and check again.");
        // These two leave the switch for the general advice. Permission trouble that comes through
        // forFailure does not get this far, because it is answered there with directions to the
        // settings.
        case CaptureKind::notRoot:
        case CaptureKind::notAllowed: break;
        }
    }
    return generalAdvice();
}

// The step in the result decides which line of the card carries the cross, so it has to name where
// the read really stopped. No result means that there is nothing to show as a failure.
std::optional<CheckProblem> CheckProblem::forFailure(const USBHealth::Error& error, const std::string& driveName,
                                                     bool newSystem)
{
    using Kind = USBHealth::Failure::Kind;
    const auto* failure = std::get_if<USBHealth::Failure>(&error);
    // Not the health read's own failure, so the error holds the library's type.
    if (!failure) {
        const auto& library = std::get<DriveKit::Checker::Error>(error);
        const auto* capture = std::get_if<DriveKit::CapturedUSBDrive::Failure>(&library);
        // Tested before the general case because both the title and the advice differ: trying
        // again does not help until the permission is turned on.
        if (capture && capture->kind() == CaptureKind::notAllowed) {
            return CheckProblem{USBStep::reading, formatted("macOS didn't let Pelloran read %@", {driveName}),
                                text("In System Settings \u2192 Privacy & Security \u2192 Files & Folders, turn on "
                                     "Removable Volumes for Pelloran, then check again."),
                                std::nullopt};
        }
        return CheckProblem{USBStep::reading, formatted("Couldn't read %@'s health", {driveName}), adviceFor(library),
                            std::nullopt};
    }
    switch (failure->kind()) {
    case Kind::unmount: {
        const auto& outcome = failure->outcome();
        switch (outcome.kind) {
        case USBHealth::UnmountOutcome::Kind::busy:
            return CheckProblem{USBStep::unmounting, formatted("%@ is in use", {driveName}), inUseAdvice(outcome.text),
                                std::nullopt};
        case USBHealth::UnmountOutcome::Kind::refused:
            // The status goes along as eight hexadecimal digits padded with zeros, so 31 becomes
            // 0000001F.
            return CheckProblem{USBStep::unmounting, formatted("macOS wouldn't unmount %@", {driveName}),
                                text("Try again in a moment. If it keeps happening, eject it, plug it back in, and "
                                     "check again."),
                                fmt::format("{:08X}", outcome.code)};
        case USBHealth::UnmountOutcome::Kind::noAnswer:
            return CheckProblem{USBStep::unmounting, text("macOS didn't answer"), text("Try again in a moment."),
                                std::nullopt};
        }
        // An unmount outcome of another kind than these three ends up at the last return and gives
        // no problem.
        break;
    }
    case Kind::read:
        return CheckProblem{USBStep::reading, formatted("Couldn't read %@'s health", {driveName}), failure->text(),
                            std::nullopt};
    case Kind::unavailable:
        // Reported at the unmounting step, the first one after detection. The system flag chooses
        // only the advice: the macOS requirement is named just when the system is not new enough.
        return CheckProblem{USBStep::unmounting, formatted("Pelloran can't read %@ over USB", {driveName}),
                            newSystem ? text("Pelloran still tracks its read and write errors.")
                                      : text("Reading health over USB needs macOS 27."),
                            std::nullopt};
    case Kind::notAssigned:
        return CheckProblem{USBStep::waitingForAssignment, formatted("%@ wasn't handed over", {driveName}),
                            text("When macOS asks, choose \u201CUse with Pelloran\u201D in the menu bar, then try again."),
                            std::nullopt};
    // The user stopped the read or the drive is gone, so there is no failure to explain and
    // nothing to try again.
    case Kind::cancelled:
    case Kind::unplugged: return std::nullopt;
    }
    return std::nullopt;
}

// Uses the same step as a missed hand-over in forFailure, but other words: the drive has been left
// unmounted, so the advice says so and offers replugging as well as another try.
CheckProblem CheckProblem::notHandedOverOnArrival(const std::string& driveName)
{
    return CheckProblem{USBStep::waitingForAssignment, formatted("macOS kept %@ this time", {driveName}),
                        text("Its health wasn't read, and it's unmounted. Try again to give it to Pelloran, or unplug "
                             "it and plug it back in."),
                        std::nullopt};
}

} // namespace Pelloran
