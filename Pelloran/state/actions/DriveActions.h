#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/state/store/StoreTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

class DriveStore;

// The row of actions on a drive's overview page and the one status line
// under it: check a USB drive's health through the hand-over (or cancel or
// retry that check), mount an ejected USB drive again, eject the drive or its
// whole RAID set. What the row shows is worked out here from the store's state; the
// view (DriveActionsView) only draws it and calls the store. The tray panel's
// rows use the same answers.
struct DriveActions {
    // What the row is drawn from.
    struct Inputs {
        DriveSummary drive;
        std::optional<EjectState> eject;
        std::optional<USBReadState> usb;  // the drive's USB check, when one ran or runs
        bool handOverHolds = false;       // a USB hand-over holds the drive now
        bool canMountAgain = false;       // the store offers Mount again for it
        bool usbAvailable = false;        // the store's usbHandOverOffered(drive)
        bool ejectAvailable = true;       // this program can eject at all
        // The drive is away after its hand-over (DriveStore::isAway): no
        // button, only the line that says to plug it in again.
        bool away = false;
        // readsDone / readsPlanned of the drive's running USB surface scan (0 with none planned).
        std::optional<double> scanFraction;
        bool operator==(const Inputs&) const = default;
    };
    // The drive's inputs as the store holds them now.
    static Inputs inputs(const DriveStore& store, const DriveSummary& drive);

    // `check` starts a USB health check (or runs a stopped one again),
    // `cancelCheck` stops the running one.
    enum class Action { check, cancelCheck, mountAgain, eject };
    struct Button {
        Action action = Action::eject;
        std::string title;
        bool enabled = true;
        std::string symbol{};   // the symbol's name ("waveform.path.ecg"); the eject glyph for `eject`
        bool attention = false; // drawn in the attention style, else the secondary one
        bool operator==(const Button&) const = default;
    };

    // How a status text is coloured.
    enum class Tone { running, warning, explanation };
    // A text, or the problem callout of a stopped USB check in its place.
    struct Status {
        std::string text;
        Tone tone = Tone::running;
        std::optional<CheckProblem> problem{};
        bool operator==(const Status&) const = default;
    };

    // Whether the row has anything to show for the drive.
    static bool hasContent(const Inputs& inputs);
    // The buttons, leading first.
    static std::vector<Button> buttons(const Inputs& inputs);
    // The line under the buttons, or nothing.
    static std::optional<Status> status(const Inputs& inputs);
    // What a drive that is away says under its actions, as its plug-in card says it.
    static std::string awayStatus();
    // Under a RAID set's Eject button, by the set's member count.
    static std::string raidEjectNote(std::int64_t memberCount);
    // "Scanning the surface: 45%".
    static std::string scanProgressStatus(std::int64_t percent);
};

} // namespace Pelloran
