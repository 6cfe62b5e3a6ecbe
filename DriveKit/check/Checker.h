#pragma once

#include "DriveKit/arbitration/DiskArb.h"
#include "DriveKit/health/HealthReport.h"
#include "DriveKit/model/Drive.h"
#include "DriveKit/smart/nvme/NVMeReader.h"
#include "DriveKit/smart/scsi/SCSIDrive.h"
#include "DriveKit/usb/CapturedUSBDrive.h"
#include "Platform/StandIns.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace DriveKit {

// Checks the health of one drive, choosing how to read it by how it is
// attached: an NVMe drive in place through the system's NVMe SMART interface;
// a USB drive through the hand-over, which unmounts it, takes its USB device
// from the system, reads ATA SMART through SCSI-ATA translation, gives the
// device back and waits for the drive to return; SD cards and other
// connections are refused. Static operations only.
//
// Every operation blocks its caller for as long as its steps take (a USB
// hand-over: up to 30 s per unmounted whole disk, 4 s per device command and
// 120 s of waiting for the drive's return), so it must not run on a thread
// that draws a user interface. Nothing is kept between calls; the log and
// release callbacks run on the calling thread. One hand-over of a device at a
// time: the caller must not start a second while one runs.
//
// What a check gives is a value: the judged `HealthReport` (its `drive` the
// drive as discovered before the check), or an `Error`, both copyable, so a
// caller can keep a USB drive's last report (keyed by its USB location and size).
class Checker {
public:
    Checker() = delete;

    // Why a check or a USB hand-over stopped.
    class Failure {
    public:
        enum class Kind {
            unsafe,        // the drive may not be taken over; `reasons` say why
            unsupported,   // the connection or the enclosure cannot be read; `text` is the sentence to show
            busy,          // something holds the drive; `text` names it, one or more lines
            backupRunning, // a backup is being written to the drive
        };

        // Reasons are localized clauses ("it holds the startup volume").
        static Failure unsafe(std::vector<std::string> reasons) { return Failure(Kind::unsafe, {}, std::move(reasons)); }
        // A complete, localized sentence.
        static Failure unsupported(std::string sentence) { return Failure(Kind::unsupported, std::move(sentence), {}); }
        // Process names and paths, never localized: lines joined by a line break and two spaces.
        static Failure busy(std::string holders) { return Failure(Kind::busy, std::move(holders), {}); }
        static Failure backupRunning() { return Failure(Kind::backupRunning, {}, {}); }

        Kind kind() const { return kind_; }
        const std::vector<std::string>& reasons() const { return reasons_; }
        const std::string& text() const { return text_; }
        // The sentence shown to the user. `busy`'s is fixed English (the same
        // in every language); the others are localized.
        std::string description() const;

        bool operator==(const Failure&) const = default;

    private:
        Failure(Kind kind, std::string text, std::vector<std::string> reasons)
            : kind_(kind), text_(std::move(text)), reasons_(std::move(reasons))
        {
        }
        Kind kind_;
        std::string text_;
        std::vector<std::string> reasons_;
    };

    // Whatever stopped a check: its own failure; the capture's (not root, the
    // device could not be taken); the disk arbiter's (an unmount that timed
    // out or found no disk); the NVMe reader's.
    using Error = std::variant<Failure, CapturedUSBDrive::Failure, DiskArb::Failure, NVMeReader::Failure>;
    // The error's sentence for the user.
    static std::string describe(const Error& error);

    // One plain English progress or diagnostic line per call.
    using Log = std::function<void(const std::string&)>;
    // Called once a USB device has been given back (or taking it failed).
    using Release = std::function<void()>;

    // What the default steps run on.
    struct Services {
        std::shared_ptr<const Platform::DeviceTree> tree;
        std::shared_ptr<Platform::DiskArb> arbiter;
        std::shared_ptr<Platform::USBHost> usbHost;
        std::shared_ptr<const Platform::SMARTClients> smart;
        std::shared_ptr<const Platform::BackupStatus> backups;
        std::shared_ptr<const Platform::OpenFiles> openFiles;
        // Times the waits; must outlive every call made with these services.
        Support::Clock* clock = &Support::SystemClock::shared();
        // The process may take a USB device over. Empty: its effective user id is 0.
        std::function<bool()> isRoot;
        // The root test of a program that never runs as root and takes a
        // device over all the same: the hand-over itself is the permission
        // (on Linux the capture's open of the device's usbfs node, which
        // refuses every user the set-up does not grant it; on a simulated Mac
        // the accessory service's). Always yes.
        static bool handOverIsThePermission() { return true; }
        // How captured devices are set up (its clock, root test and detach check are the check's own).
        USBCaptureOptions capture;
        // Asked to stop when the program ends: the wait for a drive's return
        // ends at once (the device was given back already).
        std::stop_token ending;

        static Services of(const Platform::StandIns& standIns, Support::Clock& clock);
    };

    // The limits of the default steps.
    static constexpr double unmountTimeoutSeconds = 30;
    static constexpr double returnTimeoutSeconds = 120;
    // Each probe (backup status, open files) gets this long before it counts as unanswered.
    static constexpr double probeLimitSeconds = 10;
    // The wait for the drive's return.
    static constexpr double pollSeconds = 0.5;
    static constexpr double settleSeconds = 5;
    static constexpr double mountNudgeAfterSeconds = 30;

    // Reads and judges the drive's health by its transport.
    //  - internal and external NVMe: logs "Reading NVMe SMART…", reads through
    //    `services.smart`; the reader's error is given unchanged;
    //  - USB: the hand-over with the default steps (`handOver`);
    //  - SD card and other: `unsupported`, nothing logged, nothing touched.
    // `onRelease` is called at most once, on the USB path only (`handOver`).
    static Support::Result<HealthReport, Error> check(const Drive& drive, const Log& log, const Release& onRelease,
                                                      const Services& services);

    // ---- The USB hand-over (USBSteps.h).
    struct USBSteps;
    static Support::Result<HealthReport, Error> handOver(const Drive& drive, const Log& log, const Release& onRelease,
                                                         const USBSteps& steps);
    // What runs on the taken-over device in place of the health read (a
    // surface scan): nothing when it went well, else why it failed. It must
    // not release the device; the hand-over gives it back afterwards.
    using Work = std::function<std::optional<Error>(HandedOverDrive& device)>;
    // The same hand-over (probes, unmount, capture, give back, wait for the
    // return, mount again after a failure) with the caller's work on the device.
    static Support::Result<void, Error> handOverWith(const Drive& drive, const Log& log, const Release& onRelease,
                                                     const USBSteps& steps, const Work& work);

    // How many mounted volumes to wait for after a hand-over: 0 for a drive
    // without volumes, else the number of its mounted volumes, at least 1.
    static std::int64_t expectedVolumes(const Drive& drive);

    // ---- Reading ATA health over SCSI-ATA translation.

    // INQUIRY (for the log), IDENTIFY DEVICE with the 16-byte then the 12-byte
    // ATA PASS-THROUGH, then SMART data and thresholds with the variant that
    // answered, judged by the health rules. When IDENTIFY gives nothing, the
    // device's diagnostic lines go to the log and the result is `unsupported`
    // with a sentence chosen by the enclosure's bridge chip. Never releases
    // the device.
    static Support::Result<HealthReport, Failure> readHealth(SCSIDrive& device, const Drive& drive, const Log& log);
    // The same for a device whose drive is described from its USB device's
    // entry in the device tree (ids, location, names, link speed) and its
    // IDENTIFY data, without volumes: for a device taken over without discovery.
    static Support::Result<HealthReport, Failure> readHealth(SCSIDrive& device, const Platform::DeviceEntry& usbDevice,
                                                             const Log& log);
    // `readHealth` of a device taken over, judged with what the device knows
    // of the read: unplugged during it, the read fails as `deviceNotFound`
    // (not as an enclosure that passes nothing on); stopped answering a
    // command (a UAS command that never ended, so the device is reset when
    // it is given back), it fails as a transport failure instead of giving a
    // report judged from what came before. Never releases the device.
    static Support::Result<HealthReport, Error> readTakenOver(HandedOverDrive& device, const Drive& drive,
                                                              const Log& log);

    // ---- Probes before the unmount, bounded by `probeLimitSeconds` each.

    // A backup is running.
    static bool timeMachineIsRunning(const Platform::BackupStatus& backups);
    // A backup is running and one of its destinations is mounted exactly at a
    // mount point of the drive's volumes. Asks for the destinations only when
    // a backup runs.
    static bool timeMachineIsBackingUp(const Platform::BackupStatus& backups, const Drive& drive);
    // One line per process and mount point, naming the first file the process
    // uses there: "Finder (PID 412) has its working folder at /Volumes/Photos"
    // or "Preview (PID 77) has /Volumes/Photos/a.jpg open". When the listing
    // ran out of time, a line says so to the log.
    static std::vector<std::string> openFileHolders(const Platform::OpenFiles& openFiles,
                                                    const std::vector<std::string>& mountPoints, const Log& log);
    static std::vector<std::string> holderLines(const Platform::OpenFiles::Listing& listing);

    // ---- Waiting for the drive's return.

    // Watches the drives below the USB location (each poll a fresh discovery
    // over `services.tree`) until enough volumes are mounted or the time-out
    // passes; asks the arbiter once to mount the drive when it is present but
    // still not back 30 s in; writes exactly one closing line to the log.
    static void waitForReturn(const Services& services, std::int64_t locationID, std::int64_t expectedVolumes,
                              double timeoutSeconds, const Log& log);
    // Enough volumes are mounted, or at least one is and the first has been
    // mounted for `settleSeconds`.
    static bool isBack(std::int64_t mounted, std::int64_t expected, std::optional<Support::Duration> firstMountAt,
                       Support::Duration now, double settleSeconds);
};

} // namespace DriveKit
