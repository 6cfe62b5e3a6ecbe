#pragma once

#include "DriveKit/check/Checker.h"
#include "DriveKit/health/HealthReport.h"
#include "DriveKit/scan/Result.h"
#include "Pelloran/rules/handover/AccessoryAccess.h"
#include "Pelloran/rules/handover/USBHealthFailure.h"
#include "Pelloran/rules/handover/USBStep.h"
#include "Support/Result.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace Pelloran::USBHealth {

// What a hand-over runs on.
struct Services {
    DriveKit::Checker::Services checker; // the machine's device tree, arbiter, USB host, probes and clock
    std::shared_ptr<AccessoryAccess> access;
    // The hand-over is offered here (`usbAccessAvailable`).
    bool available = false;
    // One line of the usb log; empty: the application's "usb" log.
    std::function<void(const std::string&)> log;
};

// How a health check ended: the report or the error, and whether the drive
// came back after it was given back (a drive never taken stays where it was).
struct Outcome {
    Support::Result<DriveKit::HealthReport, Error> result;
    bool driveReturned = true;
};

// The guide delays: how long the hand-over may take before the user is
// guided (an approved drive is usually handed over without asking).
inline constexpr double approvedGuideSeconds = 8;
inline constexpr double guideSeconds = 2;
inline constexpr double returnTimeoutSeconds = 120;

// Reads a USB drive's health through the hand-over: reports `unmounting`,
// waits for the drive to be handed over (reporting `waitingForAssignment`
// once the guide delay passes), unmounts it, takes its USB device
// (`reading`), reads it, gives it back (`returning`, on every path past the
// start) and waits up to 120 s for it to return. Fails with `unavailable`,
// reporting nothing, when the hand-over is not offered or the drive has no
// USB facts. A stop asked for ends the wait for the hand-over; once the drive
// is taken, it gives up on the device at once (the command in flight ends),
// and the check ends `cancelled` with the device given back. The program's
// end (`services.checker.ending`) does the same and cuts the wait for the
// drive's return short. Blocks; `onStep` runs on the calling thread, and so
// does `onRead`, with the report as soon as the drive was read, before it is
// given back and waited for: what the check found is known that early.
// `displayName` names the drive where the user is asked.
Outcome check(const DriveKit::Drive& drive, const std::string& displayName, bool approved, const Services& services,
              const std::function<void(USBStep)>& onStep, std::stop_token stop,
              const std::function<void(const DriveKit::HealthReport&)>& onRead = {});

// How a surface scan over the hand-over ended: the engine's result (a
// stopped scan's partial one too) or the error, and whether the drive came
// back after it was given back.
struct ScanOutcome {
    Support::Result<DriveKit::SurfaceScan::Result, Error> result;
    bool driveReturned = true;
};

// A surface scan of a USB drive through the same hand-over as `check`: the
// same steps, waits and giving back, with the scan engine reading the taken
// device in place of the health read. A stop asked for ends the wait for the
// hand-over and, once the drive is taken, gives up on the device at once, so
// the read in flight ends and the scan stops "Cancelled." with its partial
// result; the drive is given back and waited for. The program's end does the
// same and cuts that wait short. `progress` gets the engine's reports (about
// twice a second, and once at the end) on the calling thread. A device unplugged during the scan ends it as
// `unplugged`. Logs the scan line (`scanLine`) when a result came.
// `maxBytes`: the largest read the system makes to the drive, when known.
ScanOutcome scan(const DriveKit::Drive& drive, const std::string& displayName, bool approved,
                 DriveKit::SurfaceScan::Mode mode, std::optional<std::int64_t> maxBytes, const Services& services,
                 const std::function<void(USBStep)>& onStep, std::stop_token stop,
                 const std::function<void(const DriveKit::SurfaceScan::Result&)>& progress);

// The usb log's line of a scan: "scan disk4 (quick): 2048 of 2048 reads with
// READ (10) of 512 KB, 0 unreadable, 3 slow, slowest 812 ms, 75 s (the system reads 1024 KB at once)";
// one that ended before it settled a way of reading says so and why: "scan
// disk4 (full): ended before its first read: Cancelled. (the system reads 64 KB at once)".
std::string scanLine(const std::string& bsdName, const DriveKit::SurfaceScan::Result& result,
                     std::optional<std::int64_t> maxBytes);

// Mount again: the drive's USB device is handed over without asking anyone
// (within 2 s, or not at all), taken from the system's storage driver and at
// once given back, so the system finds the disk again; once it is back, its
// file systems are mounted through the disk arbiter where the system has not
// mounted them by itself (30 s at most). True when the device was handed
// over and given back, whether or not a volume came back mounted (the drive
// list tells); false at once when the hand-over is not offered or the drive
// has no USB facts, and false with the line "mount again: not handed over
// (why)" in the usb log when the device was not handed over. Blocks.
inline constexpr double mountAgainHandOverSeconds = 2;
inline constexpr double mountAgainReturnSeconds = 30;
// How long a returned disk is left to the system's own mounting before it is asked, and then asked again.
inline constexpr double mountAgainAskAfterSeconds = 1;
inline constexpr double mountAgainAskAgainSeconds = 3;
bool mountAgain(const DriveKit::Drive& drive, const std::string& displayName, const Services& services);

// The usb log's closing line of a check.
std::string outcomeLine(const Support::Result<DriveKit::HealthReport, Error>& result);
// The wear attributes the log lists: "177=96 raw 12, 233=88 raw 4".
std::string wearList(const std::vector<DriveKit::ATAAttribute>& attributes);

// The drive library's failures in the run's terms where the run has its own:
// a drive in use or an unmount refused or unanswered is the run's `unmount`.
Error fromLibrary(DriveKit::Checker::Error error);

} // namespace Pelloran::USBHealth
