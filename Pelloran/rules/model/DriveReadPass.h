#pragma once

#include "DriveKit/health/HealthReport.h"
#include "DriveKit/model/Drive.h"
#include "Pelloran/rules/model/DeviceLocks.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/FinishSummary.h"
#include "Platform/Machine.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Platform {
class USBDeviceAccess;
class BlockStatistics;
class DeviceTree;
class FileSystemSpace;
class SMARTClients;
} // namespace Platform

namespace Pelloran {

// The reports of earlier USB hand-overs, by the USB key of the drive each
// was read from (`usbKey`). A report's `drive` is that drive as it was
// attached when read.
using USBReports = std::map<std::string, DriveKit::HealthReport>;

// The read pass: the drives attached to the machine become the application's
// list of summaries. It discovers the drives, reads each one's health by the
// way it is attached, builds its summary (health, or limited information),
// finishes it with its volumes and identity, adds the drive's own S.M.A.R.T.
// verdict when live reads are allowed, sorts the list, and refreshes the
// volume facts from a second discovery.
//
// Which drives are listed, by transport:
//   internal or external NVMe  the NVMe reading; limited when it fails
//   USB                        the hand-over report read from this very drive;
//                              else, when allowed, ATA SMART read live; else limited
//   SD card                    limited
//   other                      a drive that offers ATA SMART in place (a SATA
//                              disk on Linux's own ATA driver) is read live like
//                              a USB drive; on this Linux computer a disk inside
//                              it that offers no health data (virtio, eMMC, SAS)
//                              is listed as limited, so the system disk is
//                              always shown; any other is left out (on a Mac:
//                              every other drive without ATA SMART)
//
// The pass keeps no state. It never fails as a whole: a drive that cannot be
// read is listed with limited information and the reason. Drives are read
// side by side; each device command keeps its own time limit, a drive stops
// being sent commands once one timed out, and two passes never send commands
// to the same device at once (DeviceLocks). A drive's own S.M.A.R.T. status
// is asked before its other commands, so a drive that stops answering part
// way still gives its verdict. It blocks until every read is done: run it off
// the main thread.
//
// A pass nobody asked for (a timer's, a disk event's) does not wake an ATA
// drive that has spun down: it asks the drive's power mode first and, for a
// drive in standby, keeps the summary the previous pass gave it (or lists it
// as limited, asleep, when there is none). A pass the user asked for reads
// every drive, waking those that sleep.
class DriveReadPass {
public:
    struct Services {
        std::shared_ptr<const Platform::DeviceTree> tree;
        std::shared_ptr<const Platform::SMARTClients> smart;
        std::shared_ptr<const Platform::BlockStatistics> statistics;
        std::shared_ptr<const Platform::FileSystemSpace> fileSystems;
        const Support::Clock* clock = &Support::SystemClock::shared(); // stamps the I/O counters
        // The USB hand-over (Check health, USB surface scans): whether the
        // program runs one at all, whether the system lets a USB device be
        // handed over (a Mac from macOS 27 on; Linux always), and whether this
        // user may take a device over (empty: every device).
        bool handsOverUSB = true;
        bool systemAllowsUSBHandOver = true;
        std::shared_ptr<const Platform::USBDeviceAccess> usbAccess;
        std::shared_ptr<const DeviceLocks> deviceLocks = DeviceLocks::processWide();
        std::size_t parallelReads = 8;        // drives read at the same time, at least 1
        // How long a read waits for another pass that holds the same device;
        // past it the drive is listed as not answering.
        std::chrono::milliseconds deviceWaitLimit = std::chrono::seconds(60);

        // The machine's own stand-ins. Fails for a simulated machine whose
        // device tree or operating system section cannot be read.
        static Support::Result<Services, std::string> forMachine(const Platform::Machine& machine);
    };

    // What a pass knows besides the drives.
    struct Options {
        // Read a drive that has spun down, waking it: a read the user asked for.
        bool wakeSleepingDrives = true;
        // The summaries the previous pass gave, before the store added
        // anything: a sleeping drive keeps its own.
        std::vector<DriveSummary> previous;
        // The USB keys of the drives that did not come back after their
        // hand-over. While one is away and its report is among those given,
        // it is listed from that report, as its check left it, with nothing
        // of it mounted.
        std::set<std::string> awayAfterHandOver;
    };

    struct Result {
        std::vector<DriveSummary> summaries; // in the list's order (`DriveSummary::sortsBefore`)
        // Keys of reports whose drive is no longer attached, or whose key now
        // belongs to another drive: the drive store drops them.
        std::vector<std::string> staleReportKeys;
        // The switch of the USB hand-over for this refresh, drive by drive:
        // the USB keys of the drives it may take, the program running it, the
        // system allowing it and this user allowed to take over that drive's
        // own USB device. Everything that offers Check health for a drive, or
        // says it can be read, follows it: the limited summaries here, the
        // window's offers.
        std::set<std::string> usbHandOverKeys;
        // The hand-over may take one of the USB drives attached now: the
        // Settings rows and the About page, which speak of no one drive.
        bool usbAccessAvailable = false;
        // The ids of the summaries of which nothing new was read: kept from
        // the previous pass because their drive was asleep, or drawn from
        // the kept report of a drive away after its hand-over.
        std::vector<std::string> unread;
    };

    explicit DriveReadPass(Services services);

    Result run(const USBReports& usbReports, bool readLiveATA, const Options& options) const;
    // A read asked for: every drive is read, a sleeping one woken.
    Result run(const USBReports& usbReports, bool readLiveATA) const { return run(usbReports, readLiveATA, Options{}); }
    // The summaries alone.
    std::vector<DriveSummary> readDriveSummaries(const USBReports& usbReports, bool readLiveATA) const
    {
        return run(usbReports, readLiveATA).summaries;
    }

    const Services& services() const { return services_; }

private:
    Services services_;
};

// A hand-over report reaches only the drive it was read from: the drive with
// its USB key, attached as the same USB device (a device's registry id is new
// each time it is attached, so a second drive of the same model and size in
// the same port, or the same drive plugged in again, is not that drive).
bool handOverReportBelongsTo(const DriveKit::HealthReport& report, const DriveKit::Drive& drive);

// The summaries with their volume facts made again from the fresh drive of
// the same BSD name; a summary whose drive is gone keeps its own. Never adds,
// removes or reorders.
std::vector<DriveSummary> refreshVolumes(std::vector<DriveSummary> summaries, const std::vector<DriveKit::Drive>& drives,
                                         const VolumeContext& context);

// Marks a summary whose drive says of itself that it is failing (its own
// S.M.A.R.T. status): never shown better than the failing tier, with a
// finding that says so, and its score no higher than the judgement allows a
// drive that is failing now (20). A summary at failing or failed keeps its tier.
void applyFailingStatus(DriveSummary& summary);

// The summary of the previous pass that describes this very drive: the same
// BSD name, size and (for a USB drive) USB key; nothing when there is none.
const DriveSummary* previousSummaryOf(const DriveKit::Drive& drive, const std::vector<DriveSummary>& previous);

} // namespace Pelloran
