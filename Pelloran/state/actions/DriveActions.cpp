/*
 * Decides which buttons and which status line a drive gets. inputs() takes one snapshot of the
 * facts from the store, and hasContent, buttons and status work from that snapshot alone, so they
 * agree on the facts and can be run without a store. A drive that is away comes before everything
 * else. After that an eject state outranks the USB check in the status line, while the buttons
 * weigh both.
 */
#include "Pelloran/state/actions/DriveActions.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/store/EjectOffer.h"
#include "Pelloran/state/store/DriveStore.h"

#include "DriveKit/text/LocalFormat.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

// No state is of no kind, so callers need not test for one first.
bool isKind(const std::optional<EjectState>& state, std::initializer_list<EjectState::Kind> kinds)
{
    if (!state) return false;
    for (const auto kind : kinds) {
        if (state->kind == kind) return true;
    }
    return false;
}

// A USB read state is either a step under way or a problem that ended it. This and problemOf pick
// out one side and give nothing for the other.
std::optional<USBStep> stepOf(const std::optional<USBReadState>& state)
{
    if (!state) return std::nullopt;
    if (const auto* step = std::get_if<USBStep>(&*state)) return *step;
    return std::nullopt;
}

std::optional<CheckProblem> problemOf(const std::optional<USBReadState>& state)
{
    if (!state) return std::nullopt;
    if (const auto* problem = std::get_if<CheckProblem>(&*state)) return *problem;
    return std::nullopt;
}

} // namespace

DriveActions::Inputs DriveActions::inputs(const DriveStore& store, const DriveSummary& drive)
{
    Inputs inputs;
    inputs.drive = drive;
    inputs.eject = store.ejectState(drive);
    if (drive.usbKey) {
        // A drive without a USB key, or one the store has no entry for, keeps `usb` empty.
        const auto found = store.usbReadStates().find(*drive.usbKey);
        if (found != store.usbReadStates().end()) inputs.usb = found->second;
    }
    inputs.handOverHolds = store.handOverHolds(drive);
    inputs.canMountAgain = store.canMountAgain(drive);
    inputs.usbAvailable = store.usbHandOverOffered(drive);
    inputs.ejectAvailable = store.ejectAvailable();
    inputs.away = store.isAway(drive);
    // The surface-scan sentence replaces "Reading its health…" only while a scan of the drive reads.
    const bool reading = inputs.usb && std::holds_alternative<USBStep>(*inputs.usb) &&
                         std::get<USBStep>(*inputs.usb) == USBStep::reading;
    // The key can be dereferenced below because `reading` needs a USB state, and that was only
    // looked up for a drive with a key.
    if (reading && !inputs.eject && drive.offersUSBCheck(inputs.usbAvailable)) {
        const auto scan = store.usbScans().find(*drive.usbKey);
        if (scan != store.usbScans().end()) {
            const auto& result = scan->second;
            // 30 of 120 reads give 0.25. A scan with nothing planned yet gives 0 and avoids
            // dividing by zero. No fraction at all means no scan, which status words differently.
            inputs.scanFraction = result.readsPlanned > 0 ? static_cast<double>(result.readsDone) /
                                                                static_cast<double>(result.readsPlanned)
                                                          : 0.0;
        }
    }
    return inputs;
}

// True as soon as one reason holds to show something for the drive.
bool DriveActions::hasContent(const Inputs& in)
{
    if (in.away) return true;
    if (offersEject(in.drive, in.eject, in.ejectAvailable)) return true;
    if (in.drive.kind == DriveSummary::Kind::usb && in.usbAvailable) return true;
    if (isOut(in.eject)) return true;
    if (in.canMountAgain) return true;
    // A drive that is not mounted counts here only with no eject state, or while it is being
    // ejected or was refused.
    const bool quiet = !in.eject || isKind(in.eject, {EjectState::Kind::ejecting, EjectState::Kind::refused});
    return quiet && in.drive.isNotMounted();
}

// At most two buttons, in a fixed order: the USB check first, then either mounting again or
// ejecting.
std::vector<DriveActions::Button> DriveActions::buttons(const Inputs& in)
{
    std::vector<Button> row;
    // Nothing can be done to a drive that is not attached.
    if (in.away) return row;
    if (in.drive.offersUSBCheck(in.usbAvailable) && !isOut(in.eject)) {
        // Not while the drive is being ejected: the check would take it from under the eject.
        const bool enabled = !isKind(in.eject, {EjectState::Kind::ejecting});
        // The check button follows the state of the check: a running step can be cancelled, a
        // problem can be tried again. With neither, the tier decides whether this is offered as a
        // first check or a repeated one.
        if (stepOf(in.usb)) {
            row.push_back({Action::cancelCheck, text("Cancel"), enabled, "xmark", false});
        } else if (problemOf(in.usb)) {
            row.push_back({Action::check, text("Try again"), enabled, "arrow.clockwise", false});
        } else if (in.drive.tier == Tier::limited) {
            row.push_back({Action::check, text("Check health"), enabled, "waveform.path.ecg", true});
        } else {
            row.push_back({Action::check, text("Check again"), enabled, "waveform.path.ecg", false});
        }
    }
    // Takes precedence over Eject, so the two never show together. While mounting is under way the
    // button stays in place but is disabled.
    if (in.canMountAgain) {
        row.push_back({Action::mountAgain, text("Mount again"), !isKind(in.eject, {EjectState::Kind::mounting}),
                       "externaldrive.badge.plus", false});
    } else if (offersEject(in.drive, in.eject, in.ejectAvailable)) {
        // For a RAID member the title names the set, because the whole set is ejected.
        const auto title = in.drive.raid ? formatted("Eject %@", {in.drive.raid->setName}) : text("Eject");
        // Also disabled while a hand-over holds the drive, even if no eject is running.
        const bool enabled = !isKind(in.eject, {EjectState::Kind::ejecting}) && !in.handOverHolds;
        row.push_back({Action::eject, title, enabled, "eject", false});
    }
    return row;
}

// The first fact that applies wins: away, eject state, USB problem, not mounted, running check
// step, then the explanations. Nothing is returned when none applies.
std::optional<DriveActions::Status> DriveActions::status(const Inputs& in)
{
    if (in.away) return Status{awayStatus(), Tone::warning};
    // Each kind listed here returns, so a refused eject, for example, hides the progress or
    // problem of a USB check.
    if (in.eject) {
        switch (in.eject->kind) {
        case EjectState::Kind::ejecting: return Status{text("Ejecting…"), Tone::running};
        case EjectState::Kind::ejected:
            if (in.canMountAgain) return Status{text("Safe to unplug. Still need it? Mount it again."), Tone::running};
            return Status{text("Safe to unplug."), Tone::running};
        case EjectState::Kind::mounting: return Status{text("Mounting it again…"), Tone::running};
        case EjectState::Kind::mountFailed:
            return Status{text("macOS couldn't mount it again. Unplug it and plug it back in."), Tone::warning};
        case EjectState::Kind::refused: return Status{in.eject->reason, Tone::warning};
        }
    }
    const bool offersCheck = in.drive.offersUSBCheck(in.usbAvailable);
    if (offersCheck) {
        // The text stays empty; the problem itself is passed along in the third field.
        if (const auto problem = problemOf(in.usb)) return Status{std::string(), Tone::warning, *problem};
    }
    // Skipped while there is a USB state, since the check unmounts the drive itself and "Safe to
    // unplug" would then be wrong.
    if (in.drive.isNotMounted() && !in.usb) {
        if (in.canMountAgain) {
            return Status{text("Not mounted. Safe to unplug. Still need it? Mount it again."), Tone::running};
        }
        return Status{text("Not mounted. Safe to unplug."), Tone::running};
    }
    if (offersCheck) {
        if (const auto step = stepOf(in.usb)) {
            switch (*step) {
            case USBStep::unmounting: return Status{text("Unmounting the drive…"), Tone::running};
            case USBStep::waitingForAssignment:
                return Status{text("Waiting for you: follow the steps at the top right."), Tone::running};
            case USBStep::reading:
                if (in.scanFraction) {
                    // Truncated, so 100% shows only once every read is done.
                    const auto percent = Support::Numbers::checkedInt64(std::floor(*in.scanFraction * 100.0));
                    // 199 of 200 reads are 99.5, shown as 99. A value that does not convert to an
                    // integer shows as 0, and the clamp keeps the rest between 0 and 100.
                    return Status{scanProgressStatus(std::clamp<std::int64_t>(percent.value_or(0), 0, 100)), Tone::running};
                }
                return Status{text("Reading its health…"), Tone::running};
            case USBStep::returning: return Status{text("Giving the drive back to macOS…"), Tone::running};
            }
        }
        // Reached only with no check step or problem to report. The limited tier gets told what a
        // check would do, the others how their reading was made.
        if (in.drive.tier == Tier::limited) {
            return Status{text("Pelloran borrows the drive for a few seconds to read its health, then gives it back."),
                          Tone::explanation};
        }
        return Status{text("Read over USB. Nothing was written to the drive."), Tone::explanation};
    }
    // Reached only when no USB check is offered, as both branches above return.
    if (in.drive.raid) {
        return Status{raidEjectNote(in.drive.raid->memberCount), Tone::explanation};
    }
    return std::nullopt;
}

std::string DriveActions::awayStatus()
{
    return text("The drive didn't come back after the check. Unplug it and plug it back in.");
}

// Two members have a sentence of their own, three or more go through the plural rules with their
// count, and anything lower, such as an unknown 0, gets a sentence without a number.
std::string DriveActions::raidEjectNote(std::int64_t memberCount)
{
    if (memberCount == 2) return text("Unmounts the set and ejects both of its drives.");
    if (memberCount >= 3) {
        // The plural rule takes an unsigned count; the value is at least 3 here, so the cast
        // cannot wrap.
        return formattedPlural("Unmounts the set and ejects all %lld of its drives.",
                               static_cast<std::uint64_t>(memberCount), {memberCount});
    }
    return text("Unmounts the set and ejects all of its drives.");
}

// The number is formatted for the locale before it goes into the sentence, so the percent sign and
// digits follow the language.
std::string DriveActions::scanProgressStatus(std::int64_t percent)
{
    return formatted("Scanning the surface: %@", {DriveKit::LocalFormat::percent(percent)});
}

} // namespace Pelloran
