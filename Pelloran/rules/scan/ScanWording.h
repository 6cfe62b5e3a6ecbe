#pragma once

#include "DriveKit/scan/Mode.h"
#include "DriveKit/scan/Result.h"

#include <cstdint>
#include <optional>
#include <string>

// How a surface scan is told in sentences: what was read and how long it
// took, then what could not be read, how slow the slowest reads were, and
// why it stopped early. Pure functions of the result and the current locale.
namespace Pelloran::ScanWording {

// "Full scan: read 1 TB in 67 min." / "Quick scan: read 2048 spots across the drive in 75 s."
std::string headline(const DriveKit::SurfaceScan::Result& result);
// "Nothing unreadable. Slowest read 12 ms." and the like, ending with why
// the scan stopped early when it did.
std::string details(const DriveKit::SurfaceScan::Result& result);
// The slowest read in whole milliseconds, rounded half away from zero (7.64
// reads 8); 0 for a time no integer holds. The one figure the details and
// the usb log's scan line give.
std::int64_t slowestMilliseconds(const DriveKit::SurfaceScan::Result& result);
// "3 couldn't be read, the first at sector 4,096."
std::string unreadableSentence(std::uint64_t firstBlock, const DriveKit::SurfaceScan::Result& result);
// "3 couldn't be read.": failed reads counted while no address was kept.
std::string unreadableCountSentence(const DriveKit::SurfaceScan::Result& result);
// How long a scan took: whole seconds below 90 s ("89 s"), else whole minutes ("2 min").
std::string durationText(double seconds);
// A read speed: "412 MB/s" (grouped).
std::string speedText(std::int64_t mbps);
// The average so far: "average 388 MB/s".
std::string averageText(std::int64_t mbps);
// A time as a clock: "4:05", "1:02:03"; a negative time reads 0:00.
std::string clockText(double seconds);
// Roughly how long a scan takes: "about 69 min", "about 5 h"; never below about 1 min.
std::string estimateText(double minutes);
// The mode's name: "Quick scan" or "Full scan".
std::string modeTitle(DriveKit::SurfaceScan::Mode mode);
// A whole number in the locale's digits, without grouping.
std::string plainNumberText(std::int64_t value);
// The line beside a running scan's Cancel: that the scan goes on with the
// window closed, and where its progress is then seen. None when there is no
// tray icon, where closing the window quits. `onLauncher`: the desktop shows
// the launcher entry's progress (on this computer only; a Mac's Dock always
// shows its tile).
std::optional<std::string> keepsGoingText(bool inTray, bool onLauncher);

} // namespace Pelloran::ScanWording
