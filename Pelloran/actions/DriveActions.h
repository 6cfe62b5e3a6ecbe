#pragma once

#include "Pelloran/model/DriveSummary.h"
#include "Pelloran/store/StoreTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

class DriveStore;

// The row of actions on a drive's overview page and the one status line
// under it: eject the drive or its whole RAID set, mount an ejected USB drive
// again. What the row shows is worked out here from the store's state; the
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
        bool usbAvailable = false;        // the store's usbAccessAvailable()
        bool ejectAvailable = true;       // this program can eject at all
        bool operator==(const Inputs&) const = default;
    };
    // The drive's inputs as the store holds them now.
    static Inputs inputs(const DriveStore& store, const DriveSummary& drive);

    enum class Action { mountAgain, eject };
    struct Button {
        Action action = Action::eject;
        std::string title;
        bool enabled = true;
        bool operator==(const Button&) const = default;
    };

    // How a status text is coloured.
    enum class Tone { running, warning, explanation };
    struct Status {
        std::string text;
        Tone tone = Tone::running;
        bool operator==(const Status&) const = default;
    };

    // Whether the row has anything to show for the drive.
    static bool hasContent(const Inputs& inputs);
    // The buttons, leading first.
    static std::vector<Button> buttons(const Inputs& inputs);
    // The line under the buttons, or nothing.
    static std::optional<Status> status(const Inputs& inputs);
    // Under a RAID set's Eject button, by the set's member count.
    static std::string raidEjectNote(std::int64_t memberCount);
    // "Scanning the surface: 45%".
    static std::string scanProgressStatus(std::int64_t percent);
};

} // namespace Pelloran
