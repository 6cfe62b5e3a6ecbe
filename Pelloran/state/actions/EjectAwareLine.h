#pragma once

#include "DriveKit/scan/Result.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/state/store/StoreTypes.h"

#include <optional>
#include <string>

namespace Pelloran {

class DriveStore;

// A drive's one-line status in the tray panel's rows: the row's usual line,
// replaced while a USB surface scan of the drive runs, while it is being
// ejected or mounted again, after it was ejected, when an eject was refused
// or a mount failed, when the drive is away after its hand-over, and when
// the drive is not mounted. The view
// (EjectAwareLineView) draws what is chosen here.
struct EjectAwareLine {
    struct Line {
        enum class Kind { scanning, refused, ejecting, ejected, mounting, mountFailed, away, notMounted, normal };
        Kind kind = Kind::normal;
        std::optional<DriveKit::SurfaceScan::Result> scan; // `scanning` only
        std::string refusal;                               // `refused` only
        bool operator==(const Line&) const = default;

        // A running scan wins; then a drive that is away (DriveStore::isAway);
        // then the eject state; then whether the drive is not mounted.
        static Line choose(const std::optional<DriveKit::SurfaceScan::Result>& scan,
                           const std::optional<EjectState>& eject, bool notMounted, bool away = false);
    };

    // The line for the drive as the store holds it now.
    static Line line(const DriveStore& store, const DriveSummary& drive);

    // How the text is coloured: the panel's ink, ink2 or orange; a scan line draws itself.
    enum class Tone { ink, ink2, orange, scan };
    struct Content {
        std::string text;
        Tone tone = Tone::ink2;
        bool operator==(const Content&) const = default;
    };
    // What the line shows; `normal` is the row's usual line, shown unchanged.
    static Content content(const Line& line, const std::string& normal);
};

} // namespace Pelloran
