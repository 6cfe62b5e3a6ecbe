/*
 * Works out the buttons and the status line for one drive from a copy of its state. inputs()
 * gathers that state from the store; hasContent(), buttons() and status() then read nothing but
 * the Inputs they are given, so their answers belong together when a caller passes all three the
 * same value. Comparing two Inputs is therefore enough to tell whether the row has to change.
 */
#include "Pelloran/actions/DriveActions.h"

#include "Pelloran/catalog/PelloranText.h"
#include "Pelloran/store/DriveStore.h"

#include "DriveKit/text/LocalFormat.h"

namespace Pelloran {

namespace {

// A missing state matches no kind, so the negated tests in buttons() leave a button enabled for a
// drive without an eject state.
bool isKind(const std::optional<EjectState>& state, std::initializer_list<EjectState::Kind> kinds)
{
    if (!state) return false;
    for (const auto kind : kinds) {
        if (state->kind == kind) return true;
    }
    return false;
}

bool afterEject(const std::optional<EjectState>& state)
{
    return isKind(state, {EjectState::Kind::ejected, EjectState::Kind::mounting, EjectState::Kind::mountFailed});
}

} // namespace

DriveActions::Inputs DriveActions::inputs(const DriveStore& store, const DriveSummary& drive)
{
    Inputs inputs;
    inputs.drive = drive;
    inputs.eject = store.ejectState(drive);
    // A drive without a key, or one the store has no check for, leaves `usb` empty, which status()
    // takes as no check.
    if (drive.usbKey) {
        const auto found = store.usbReadStates().find(*drive.usbKey);
        if (found != store.usbReadStates().end()) inputs.usb = found->second;
    }
    inputs.handOverHolds = store.handOverHolds(drive);
    inputs.usbAvailable = store.usbAccessAvailable();
    inputs.ejectAvailable = store.ejectAvailable();
    return inputs;
}

bool DriveActions::hasContent(const Inputs& in)
{
    if (in.ejectAvailable && in.drive.canEject()) return true;
    if (afterEject(in.eject)) return true;
    if (in.canMountAgain) return true;
    // A drive that was never ejected counts as quiet too, so an unmounted one still gets the row
    // for its "Not mounted" line.
    const bool quiet = !in.eject || isKind(in.eject, {EjectState::Kind::ejecting, EjectState::Kind::refused});
    return quiet && in.drive.isNotMounted();
}

std::vector<DriveActions::Button> DriveActions::buttons(const Inputs& in)
{
    std::vector<Button> row;
    // The row holds one button at most, and Mount again goes before Eject. While the mount runs
    // the button stays in place, disabled.
    if (in.canMountAgain) {
        row.push_back({Action::mountAgain, text("Mount again"), !isKind(in.eject, {EjectState::Kind::mounting})});
    } else if (in.ejectAvailable && in.drive.canEject()) {
        const auto title = in.drive.raid ? formatted("Eject %@", {in.drive.raid->setName}) : text("Eject");
        // A refused eject does not disable the button, so the user can try again; a running eject
        // or a USB hand-over does.
        const bool enabled = !isKind(in.eject, {EjectState::Kind::ejecting}) && !in.handOverHolds;
        row.push_back({Action::eject, title, enabled});
    }
    return row;
}

std::optional<DriveActions::Status> DriveActions::status(const Inputs& in)
{
    // The eject state comes first: each case returns, so the lines below are reached for a drive
    // without one of these states.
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
    // A drive with a USB check gets no "Not mounted" line and goes on to the RAID test.
    if (in.drive.isNotMounted() && !in.usb) {
        if (in.canMountAgain) {
            return Status{text("Not mounted. Safe to unplug. Still need it? Mount it again."), Tone::running};
        }
        return Status{text("Not mounted. Safe to unplug."), Tone::running};
    }
    if (!in.drive.offersUSBCheck(in.usbAvailable) && in.drive.raid) {
        return Status{raidEjectNote(in.drive.raid->memberCount), Tone::explanation};
    }
    return std::nullopt;
}

std::string DriveActions::raidEjectNote(std::int64_t memberCount)
{
    if (memberCount == 2) return text("Unmounts the set and ejects both of its drives.");
    // A count of 4 gives "ejects all 4 of its drives". The count is at least 3 here, so the cast
    // to unsigned cannot wrap; 1, 0 or a negative count falls through to the sentence without a
    // number.
    if (memberCount >= 3) {
        return formattedPlural("Unmounts the set and ejects all %lld of its drives.",
                               static_cast<std::uint64_t>(memberCount), {memberCount});
    }
    return text("Unmounts the set and ejects all of its drives.");
}

std::string DriveActions::scanProgressStatus(std::int64_t percent)
{
    return formatted("Scanning the surface: %@", {DriveKit::LocalFormat::percent(percent)});
}

} // namespace Pelloran
