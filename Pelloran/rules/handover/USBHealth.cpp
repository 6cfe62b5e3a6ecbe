/*
 * Runs work on a USB drive that the system lends to the application, and gives the drive back
 * afterwards. check and scan differ in the work they pass to handedOver, which waits for the
 * assignment, lets the drive library take the device, runs the work and sees the drive returned.
 * Their results start as cancelled and are replaced once there is an error or something read.
 * mountAgain uses the same assignment without asking anyone, takes the device and releases it at
 * once, then watches for mounted volumes. Errors of the library are translated into the
 * application's own on the way out.
 */
#include "Pelloran/rules/handover/USBHealth.h"

#include "DriveKit/check/USBSteps.h"
#include "DriveKit/arbitration/DiskArb.h"
#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/scan/SurfaceScan.h"
#include "Pelloran/rules/handover/USBAssignment.h"
#include "Pelloran/rules/scan/ScanWording.h"
#include "Support/Joined.h"
#include "Support/Logger.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace Pelloran::USBHealth {

namespace {

const Support::Logger& usbLog()
{
    static const Support::Logger logger{"usb"};
    return logger;
}

const char* verdictCase(DriveKit::Verdict verdict)
{
    switch (verdict) {
    case DriveKit::Verdict::healthy: return "healthy";
    case DriveKit::Verdict::watch: return "watch";
    case DriveKit::Verdict::warning: return "warning";
    case DriveKit::Verdict::failing: return "failing";
    case DriveKit::Verdict::failed: return "failed";
    case DriveKit::Verdict::unknown: return "unknown";
    }
    // Reached just for a value outside the enumeration; the switch has no default.
    return "unknown";
}

// The suffix goes with a value and is dropped without one: 512 with " B" gives "512 B", a missing
// value gives "?" alone.
template <typename T>
std::string orUnknown(const std::optional<T>& value, const char* suffix = "")
{
    return value ? fmt::format("{}{}", *value, suffix) : std::string("?");
}

// The drive at the location is listed again with its volumes mounted (or,
// for a drive without volumes, listed again at all).
bool cameBack(const DriveKit::Checker::Services& services, std::int64_t locationID, std::int64_t expected)
{
    // Without a device tree there is nothing to look at, so the drive counts as returned.
    if (!services.tree) return true;
    const auto drives = DriveKit::Discovery::drivesAtUSBLocation(services.tree->snapshot(), locationID);
    if (drives.empty()) return false;
    // No volume was expected back, so being listed is enough.
    if (expected < 1) return true;
    const auto& volumes = drives.front().volumes;
    // One mounted volume is enough, even when more were expected, and just the first drive at the
    // location is looked at.
    return std::any_of(volumes.begin(), volumes.end(), [](const DriveKit::Volume& v) { return v.mountPoint.has_value(); });
}

// The library lists what holds a busy drive one process a line, indented
// under its own sentence for a terminal. Shown as the problem's explanation,
// each process keeps its own line, without the indent.
std::string holderLines(const std::string& listed)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The bound includes the size, so the text after the last line break is handled like the other
    // lines. For "a\n  b", 5 characters long, the starts are 0 and 2, giving "a" and "b"; the next
    // start is 6 and the loop ends. Lines that are empty or all spaces are dropped.
    while (start <= listed.size()) {
        const auto end = std::min(listed.find('\n', start), listed.size());
        std::string line = listed.substr(start, end - start);
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos) lines.push_back(line.substr(first));
        start = end + 1;
    }
    return Support::joined(lines, "\n");
}

} // namespace

// Lists the attributes in the order of the fixed ids, not in the drive's order, and skips those
// the drive lacks. The raw value is cut to its low 32 bits: id 177 with value 95 and raw
// 0x100000005 reads "177=95 raw 5". With no match the result is empty, which outcomeLine relies on
// to leave the wear field out.
std::string wearList(const std::vector<DriveKit::ATAAttribute>& attributes)
{
    static constexpr std::array<std::uint8_t, 7> wearIDs{177, 173, 167, 169, 231, 233, 202};
    std::vector<std::string> items;
    for (const auto id : wearIDs) {
        const auto found = std::find_if(attributes.begin(), attributes.end(),
                                        [id](const DriveKit::ATAAttribute& a) { return a.id == id; });
        if (found == attributes.end()) continue;
        items.push_back(fmt::format("{}={} raw {}", id, found->value, static_cast<std::uint32_t>(found->raw & 0xFFFFFFFFu)));
    }
    return Support::joined(items, ", ");
}

std::string outcomeLine(const Support::Result<DriveKit::HealthReport, Error>& result)
{
    if (!result.ok()) return "read failed: " + describe(result.error());
    const auto& report = result.value();
    auto line = fmt::format("read {}: {}, life {}, written {}, {} h on", report.model, verdictCase(report.verdict()),
                            orUnknown(report.lifeRemainingPercent), orUnknown(report.dataWrittenBytes, " B"),
                            orUnknown(report.powerOnHours));
    // A drive without wear attributes (a hard disk) has no wear field at all, never an empty one.
    if (const auto wear = wearList(report.attributes); !wear.empty()) line += ", wear " + wear;
    return line;
}

// Translates the errors that mean the drive could not be unmounted, so that they reach the user as
// an unmount problem with an explanation. A busy drive has its process list cut into lines, a
// refusal keeps its text as it is, and a timeout has no explanation to give. Other errors pass
// through unchanged.
Error fromLibrary(DriveKit::Checker::Error error)
{
    if (const auto* failure = std::get_if<DriveKit::Checker::Failure>(&error)) {
        if (failure->kind() == DriveKit::Checker::Failure::Kind::busy) {
            return Failure::unmount(UnmountOutcome{UnmountOutcome::Kind::busy, holderLines(failure->text()), 0});
        }
    }
    if (const auto* arbiter = std::get_if<DriveKit::DiskArb::Failure>(&error)) {
        if (arbiter->kind() == DriveKit::DiskArb::Failure::Kind::unmountRefused) {
            return Failure::unmount(UnmountOutcome{UnmountOutcome::Kind::busy, arbiter->text(), 0});
        }
        if (arbiter->kind() == DriveKit::DiskArb::Failure::Kind::timeout) {
            return Failure::unmount(UnmountOutcome{UnmountOutcome::Kind::noAnswer, std::nullopt, 0});
        }
    }
    return error;
}

namespace {

struct Ran {
    // Tells how the hand-over and its steps went; what the work read travels through variables
    // that the caller's lambda captures.
    Support::Result<void, Error> result;
    // Stays true when the run ends before the drive is taken, as it then has not left the system.
    bool driveReturned = true;
};

// The hand-over around `work`, which runs on the taken device.
Ran handedOver(const DriveKit::Drive& drive, const std::string& displayName, bool approved, const Services& services,
               const std::function<void(USBStep)>& onStep, std::stop_token asked,
               const std::function<void(const std::string&)>& log, const DriveKit::Checker::Work& work)
{
    // Refused before any step is reported, so the caller sees no progress for a run that cannot
    // begin.
    if (!services.available || !drive.usb || !services.access) {
        return Ran{Support::failure(Error(Failure::of(Failure::Kind::unavailable))), true};
    }
    // The caller's stop and the program's end stop the hand-over alike.
    std::stop_source stopping;
    // A callback made on a token already stopped runs at once, so a stop requested before this
    // point is not lost. Both callbacks refer to the stop source and must be destroyed before it,
    // which the order of declaration ensures.
    const std::stop_callback onAsked(asked, [&stopping] { stopping.request_stop(); });
    const std::stop_callback onEnding(services.checker.ending, [&stopping] { stopping.request_stop(); });
    const std::stop_token stop = stopping.get_token();
    const auto step = [&onStep](USBStep s) {
        if (onStep) onStep(s);
    };
    step(USBStep::unmounting);

    const DriveKit::USBInfo& usb = *drive.usb;
    USBAssignment::Services assignmentServices;
    assignmentServices.access = services.access;
    assignmentServices.clock = services.checker.clock;
    // With no tree the function stays empty, and the wait then ends without any check for an
    // unplugged drive.
    if (services.checker.tree) {
        // Still attached: the device tree lists a drive below the location.
        assignmentServices.isAttached = [tree = services.checker.tree](std::int64_t location) {
            return !DriveKit::Discovery::drivesAtUSBLocation(tree->snapshot(), location).empty();
        };
    }
    assignmentServices.log = log;
    USBAssignment assignment(assignmentServices, AccessoryAccess::Request{usb.vendorID, usb.productID, usb.locationID,
                                                                          displayName, true, approved});
    bool returningReported = false;
    // Ends the listening and reports the returning step. It is called from the failed wait, from
    // the return step and after the run, so the flag keeps the step from being reported twice; end
    // itself can be repeated.
    const auto returning = [&] {
        assignment.end();
        if (returningReported) return;
        returningReported = true;
        step(USBStep::returning);
    };

    // An approved drive has its own delay before the waiting step is shown. As the user is asked
    // here, passing that delay shows the guide and does not end the wait.
    auto waited = assignment.waitForAccessory(approved ? approvedGuideSeconds : guideSeconds,
                                              [&] { step(USBStep::waitingForAssignment); }, stop);
    if (!waited.ok()) {
        returning();
        log("not handed over (" + waited.error().description() + "); the drive stays with the system");
        return Ran{Support::failure(Error(waited.error())), true};
    }

    // Handed over: the run's own steps unmount the drive, take its device,
    // run the work on it, give it back and wait for it, reporting as they go.
    Ran ran{Support::failure(Error(Failure::of(Failure::Kind::cancelled))), true};
    // The library's standard steps are kept, with two of them wrapped to report progress. The
    // wrappers refer to locals of this function, so steps must not outlive the call.
    auto steps = DriveKit::Checker::USBSteps::standard(services.checker, log);
    // The original step is copied into the lambda before the assignment replaces it; reading
    // steps.capture inside the lambda would call the wrapper itself without end.
    steps.capture = [&step, capture = steps.capture](std::int64_t location) {
        step(USBStep::reading);
        return capture(location);
    };
    // Listening ends before the wait begins, and the tree is looked at once more after it, because
    // the wait has a time limit and its end alone does not show that the drive is back.
    steps.waitForReturn = [&](std::int64_t location, std::int64_t expected, const DriveKit::Checker::Log& waitLog) {
        returning();
        DriveKit::Checker::waitForReturn(services.checker, location, expected, returnTimeoutSeconds, waitLog);
        ran.driveReturned = cameBack(services.checker, location, expected);
    };
    // Once the drive is taken, a stop (or the program's end) gives up on the
    // device at once: the command in flight ends and nothing more is sent,
    // so the work ends and the device goes back without waiting for it.
    const auto givingUp = [&stop, &work](DriveKit::HandedOverDrive& device) {
        // Lives exactly as long as the work. Its destructor waits for a callback running on
        // another thread, so giveUp cannot touch the device after the work has returned. If the
        // stop came earlier, giveUp runs at once, before the work starts.
        const std::stop_callback onStop(stop, [&device] { device.giveUp(); });
        return work(device);
    };
    auto done = DriveKit::Checker::handOverWith(drive, log, [] {}, steps, givingUp);
    // Covers a run that ended before its return step, such as a failed capture; after a normal run
    // it changes nothing.
    returning();
    if (done.ok()) ran.result = {};
    else ran.result = Support::failure(fromLibrary(done.error()));
    return ran;
}

// The returned function keeps a reference to services, which must outlive it.
std::function<void(const std::string&)> lineLog(const Services& services)
{
    return [&services](const std::string& line) {
        if (services.log) services.log(line);
        else usbLog().notice("{}", line);
    };
}

} // namespace

// Reads the drive's health within a hand-over. The report leaves the work through a captured
// variable, since the work itself can return just an error or none. onRead gets the report while
// the device is still held, before it goes back; the outcome is returned after that.
Outcome check(const DriveKit::Drive& drive, const std::string& displayName, bool approved, const Services& services,
              const std::function<void(USBStep)>& onStep, std::stop_token stop,
              const std::function<void(const DriveKit::HealthReport&)>& onRead)
{
    const auto log = lineLog(services);
    std::optional<DriveKit::HealthReport> report;
    bool stopped = false;
    auto ran = handedOver(drive, displayName, approved, services, onStep, stop, log,
                          [&](DriveKit::HandedOverDrive& device) -> std::optional<DriveKit::Checker::Error> {
                              auto read = DriveKit::Checker::readTakenOver(device, drive, log);
                              // A read cut short by a stop says nothing of the drive.
                              if (stop.stop_requested() || services.checker.ending.stop_requested()) {
                                  stopped = true;
                                  // No error is returned, so the hand-over ends normally and the
                                  // outcome keeps its initial cancelled.
                                  return std::nullopt;
                              }
                              if (!read.ok()) return read.error();
                              report = std::move(read).value();
                              if (onRead) onRead(*report);
                              return std::nullopt;
                          });
    Outcome outcome{Support::failure(Error(Failure::of(Failure::Kind::cancelled))), ran.driveReturned};
    // An error of the hand-over comes before a report: if a later step fails after a good read,
    // the outcome is that error, although onRead has already had the report.
    if (!ran.result.ok()) outcome.result = Support::failure(ran.result.error());
    else if (report && !stopped) outcome.result = std::move(*report);
    log(outcomeLine(outcome.result));
    return outcome;
}

// Scans the surface within a hand-over. Unlike check, a scan cut short by a stop still returns
// what it read, with the reason in the result's stopped field, provided the hand-over itself ended
// without error.
ScanOutcome scan(const DriveKit::Drive& drive, const std::string& displayName, bool approved,
                 DriveKit::SurfaceScan::Mode mode, std::optional<std::int64_t> maxBytes, const Services& services,
                 const std::function<void(USBStep)>& onStep, std::stop_token stop,
                 const std::function<void(const DriveKit::SurfaceScan::Result&)>& progress)
{
    const auto log = lineLog(services);
    std::optional<DriveKit::SurfaceScan::Result> scanned;
    bool unplugged = false;
    auto ran = handedOver(drive, displayName, approved, services, onStep, stop, log,
                          [&](DriveKit::HandedOverDrive& device) -> std::optional<DriveKit::Checker::Error> {
                              const auto shouldStop = [&stop, &services] {
                                  return stop.stop_requested() || services.checker.ending.stop_requested();
                              };
                              Support::Clock& clock = services.checker.clock ? *services.checker.clock
                                                                             : Support::SystemClock::shared();
                              scanned = DriveKit::SurfaceScan::run(device, mode, maxBytes, shouldStop, progress, clock);
                              // Asked here because the device is in reach just during the work;
                              // the answer is used after the drive has gone back.
                              unplugged = device.unplugged();
                              return std::nullopt;
                          });
    ScanOutcome outcome{Support::failure(Error(Failure::of(Failure::Kind::cancelled))), ran.driveReturned};
    if (!ran.result.ok()) {
        outcome.result = Support::failure(ran.result.error());
    } else if (unplugged) {
        // What a scan of a drive pulled out mid-way read says nothing of the drive.
        outcome.result = Support::failure(Error(Failure::of(Failure::Kind::unplugged)));
    } else if (scanned) {
        // Logged before the result is moved into the outcome, which would leave nothing reliable
        // to print.
        log(scanLine(drive.bsdName, *scanned, maxBytes));
        outcome.result = std::move(*scanned);
    }
    return outcome;
}

std::string scanLine(const std::string& bsdName, const DriveKit::SurfaceScan::Result& result,
                     std::optional<std::int64_t> maxBytes)
{
    const char* mode = result.mode == DriveKit::SurfaceScan::Mode::full ? "full" : "quick";
    // Whole kilobytes of 1024, rounded down: 1048576 gives "1024 KB" and 1500 gives "1 KB".
    const auto systemReads = maxBytes ? fmt::format("{} KB", *maxBytes / 1024) : std::string("an unknown amount");
    if (!result.reads) {
        // No way of reading was settled: the capacity, the enclosure or a stop ended the scan before it read.
        return fmt::format("scan {} ({}): ended before its first read{}{} (the system reads {} at once)", bsdName, mode,
                           result.stalledOn ? ", which went unanswered with " + result.stalledOn->name() : std::string(),
                           result.stopped ? ": " + *result.stopped : std::string(), systemReads);
    }
    return fmt::format("scan {} ({}): {} of {} reads with {}, {} unreadable, {} slow, slowest {} ms, {:.0f} s{} "
                       "(the system reads {} at once)",
                       bsdName, mode, result.readsDone, result.readsPlanned, result.reads->name(),
                       result.unreadableCount(), result.slowReads, ScanWording::slowestMilliseconds(result), result.seconds,
                       result.stopped ? ", stopped: " + *result.stopped : std::string(), systemReads);
}

// Makes the system find the drive anew by taking it and giving it straight back. False means the
// drive was not taken; true means it was given back, whether or not a volume was mounted in the
// end. The log tells those endings apart.
bool mountAgain(const DriveKit::Drive& drive, const std::string& displayName, const Services& services)
{
    const auto log = [&services](const std::string& line) {
        if (services.log) services.log(line);
        else usbLog().notice("{}", line);
    };
    if (!services.available || !drive.usb || !services.access) return false;
    Support::Clock& clock = services.checker.clock ? *services.checker.clock : Support::SystemClock::shared();
    const DriveKit::USBInfo& usb = *drive.usb;
    const std::int64_t location = usb.locationID;

    // Handed over only as the system does it by itself: nobody is asked, no guide is shown.
    USBAssignment::Services assignmentServices;
    assignmentServices.access = services.access;
    assignmentServices.clock = &clock;
    assignmentServices.log = log;
    // No attached check is set, so an unplugged drive is not noticed here; the wait then ends by
    // its delay as notAssigned.
    USBAssignment assignment(assignmentServices,
                             AccessoryAccess::Request{usb.vendorID, usb.productID, location, displayName, false});
    // The empty callback is fine: with nobody asked, the delay settles the wait before onWaiting
    // would be called. Just the end of the program can stop the wait early.
    auto waited = assignment.waitForAccessory(mountAgainHandOverSeconds, {}, services.checker.ending);
    if (!waited.ok()) {
        assignment.end();
        log("mount again: not handed over (" + waited.error().description() + ")");
        return false;
    }

    // Taken from the storage driver and given straight back: the driver
    // finds the disk again as if it had just been plugged in. The capture's
    // last look refuses while anything of the drive is mounted or in use.
    auto steps = DriveKit::Checker::USBSteps::standard(services.checker, log);
    auto captured = steps.capture(location);
    if (!captured.ok()) {
        assignment.end();
        log("mount again: not handed over (" + DriveKit::Checker::describe(captured.error()) + ")");
        return false;
    }
    // The order matters: the device is released and its handle dropped while the assignment still
    // stands, and the listening ends last.
    captured.value()->release();
    captured.value().reset();
    assignment.end();

    // Back: its file systems are mounted where the system has not mounted them.
    const auto secondsOf = [](double seconds) {
        return std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
    };
    const auto start = clock.uptime();
    // Unset until the drive is first seen with volumes but none mounted. Seen so at time t, it
    // gives the system until t + mountAgainAskAfterSeconds to mount by itself; after that each
    // request sets the next one mountAgainAskAgainSeconds later.
    std::optional<Support::Duration> nextAsk;
    for (;;) {
        std::optional<DriveKit::Drive> back;
        if (services.checker.tree) {
            auto drives = DriveKit::Discovery::drivesAtUSBLocation(services.checker.tree->snapshot(), location);
            if (!drives.empty()) back = std::move(drives.front());
        }
        const auto now = clock.uptime();
        if (back) {
            const bool mounted = std::any_of(back->volumes.begin(), back->volumes.end(),
                                             [](const DriveKit::Volume& v) { return v.mountPoint.has_value(); });
            // A drive without volumes is done as soon as it is listed, since no mount could ever
            // be seen.
            if (back->volumes.empty() || mounted) {
                log("mount again: back as " + back->bsdName + (mounted ? ", mounted" : ", no volume to mount"));
                return true;
            }
            if (!nextAsk) nextAsk = now + secondsOf(mountAgainAskAfterSeconds);
            if (now >= *nextAsk && services.checker.arbiter) {
                nextAsk = now + secondsOf(mountAgainAskAgainSeconds);
                auto asked = DriveKit::DiskArb::mountWhole(*services.checker.arbiter, clock, back->bsdName);
                // A failed request is logged and not returned; the loop asks again when the next
                // time comes, until the limit below.
                if (!asked.ok()) log("mount again: mounting " + back->bsdName + " failed: " + asked.error().description());
            }
        }
        // Given back already: a program that ends does not wait to see it mounted.
        if (services.checker.ending.stop_requested()) return true;
        // The limit counts from the moment the drive was given back. It also ends the loop when
        // there is no tree, as the drive can then not be seen at all.
        if (now - start >= secondsOf(mountAgainReturnSeconds)) {
            log(back ? "mount again: " + back->bsdName + " is back but not mounted"
                     : std::string("mount again: the drive has not come back yet"));
            return true;
        }
        clock.sleepFor(secondsOf(DriveKit::Checker::pollSeconds));
    }
}

} // namespace Pelloran::USBHealth
