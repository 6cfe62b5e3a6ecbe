/*
 * Settles a drive's status line in two steps. `line` reads scan, eject state, mount state and
 * absence from the store and hands them to `choose`, which picks one kind; `content` then turns
 * that kind into words and a tone. `choose` and `content` work from their arguments alone, so a
 * change in the store shows only after `line` is called again.
 */
#include "Pelloran/state/actions/EjectAwareLine.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/store/DriveStore.h"

namespace Pelloran {

// The tests run from strongest to weakest and return at the first hit: a drive that is away and
// still has an `ejected` state gives `away`, because the switch is never reached.
EjectAwareLine::Line EjectAwareLine::Line::choose(const std::optional<DriveKit::SurfaceScan::Result>& scan,
                                                  const std::optional<EjectState>& eject, bool notMounted, bool away)
{
    Line line;
    if (scan) {
        line.kind = Kind::scanning;
        line.scan = scan;
        return line;
    }
    if (away) {
        line.kind = Kind::away;
        return line;
    }
    if (eject) {
        // Each case returns. A new EjectState kind without a case here would drop through to the
        // mounted test and show as a drive with no eject state.
        switch (eject->kind) {
        case EjectState::Kind::ejecting: line.kind = Kind::ejecting; return line;
        case EjectState::Kind::ejected: line.kind = Kind::ejected; return line;
        case EjectState::Kind::mounting: line.kind = Kind::mounting; return line;
        case EjectState::Kind::mountFailed: line.kind = Kind::mountFailed; return line;
        case EjectState::Kind::refused:
            line.kind = Kind::refused;
            line.refusal = eject->reason;
            return line;
        }
    }
    line.kind = notMounted ? Kind::notMounted : Kind::normal;
    return line;
}

EjectAwareLine::Line EjectAwareLine::line(const DriveStore& store, const DriveSummary& drive)
{
    // A scan result counts only while that scan runs: a finished or stopped
    // scan's result stays in the store, also while a health check or a mount
    // again holds the drive afterwards.
    const auto scan = store.isScanningOverUSB(drive) ? store.usbScan(drive) : std::nullopt;
    return Line::choose(scan, store.ejectState(drive), drive.isNotMounted(), store.isAway(drive));
}

EjectAwareLine::Content EjectAwareLine::content(const Line& line, const std::string& normal)
{
    switch (line.kind) {
    // The text stays empty because a scan line is drawn from `line.scan`.
    case Line::Kind::scanning: return {{}, Tone::scan};
    case Line::Kind::refused: return {line.refusal, Tone::orange};
    case Line::Kind::ejecting: return {text("Ejecting…"), Tone::ink2};
    case Line::Kind::ejected: return {text("Ejected · safe to unplug"), Tone::ink};
    case Line::Kind::mounting: return {text("Mounting again…"), Tone::ink2};
    case Line::Kind::mountFailed: return {text("Couldn't mount it again · unplug and replug"), Tone::orange};
    case Line::Kind::away: return {text("Didn't come back · unplug and replug"), Tone::orange};
    case Line::Kind::notMounted: return {text("Not mounted · safe to unplug"), Tone::ink};
    case Line::Kind::normal: return {normal, Tone::ink2};
    }
    return {normal, Tone::ink2};
}

} // namespace Pelloran
