#pragma once

#include "DriveKit/model/Drive.h"
#include "DriveKit/model/Transport.h"
#include "DriveKit/smart/IOStats.h"
#include "DriveKit/usb/Bridge.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Platform/MountConventions.h"
#include "Platform/smart/IOReturn.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The summary of a drive whose health could not be read: an SD card, a USB
// drive that was not handed over and cannot be read live, a drive whose
// health read failed, and on Linux an internal disk that offers no health
// data (virtio, eMMC, SAS). It names the drive, gives its size and link, the
// error counters the system keeps for it, and says why there is no health
// data and what is watched instead. Texts in the current language.
namespace Pelloran {

// Why a drive has no health data to show.
enum class LimitedCause {
    noHealthData,    // its connection or the system offers none
    needsPermission, // this process may not send the drive its health commands
    notAnswering,    // the drive did not answer a health command in time
    asleep,          // the drive has spun down, and a read nobody asked for does not wake it
};

// Why a drive command failed, as a limited drive's cause: this process may
// not send it, the drive did not answer in time (or stopped responding), or
// anything else (the drive or its connection gives no health data).
LimitedCause limitedCauseOf(Platform::IOReturn status);

// The error and retry counters the system keeps for a drive since it was
// connected. A counter the system does not keep is absent, never 0.
struct ErrorCounters {
    std::optional<std::uint64_t> readErrors;
    std::optional<std::uint64_t> writeErrors;
    std::optional<std::uint64_t> readRetries;
    std::optional<std::uint64_t> writeRetries;
    // Failed commands of both directions, where the system keeps only a total.
    std::optional<std::uint64_t> errors;

    // True when the system keeps any of them for the drive.
    bool anyKept() const;

    // Which system counter fills which field:
    //  - a Mac (and the simulated one): its block-storage driver's statistics,
    //    "Errors (Read)" → readErrors, "Errors (Write)" → writeErrors,
    //    "Retries (Read)" → readRetries, "Retries (Write)" → writeRetries; a
    //    drive without statistics reads 0 on all four, as the driver starts them;
    //  - Linux: /sys/block/<disk>/stat counts no errors or retries, so the four
    //    are absent; the SCSI layer's count of commands that ended in error
    //    (device/ioerr_cnt of a SATA, SAS or USB disk, reads and writes
    //    together) fills `errors` where the block statistics carry it. NVMe,
    //    MMC and virtio disks keep none.
    static ErrorCounters of(const std::optional<DriveKit::IOStats>& statistics,
                            const Platform::MountConventions& conventions);

    bool operator==(const ErrorCounters&) const = default;
};

// What the limited summary needs besides the drive.
struct LimitedFacts {
    ErrorCounters counters;
    // A USB drive can be handed over for a health read here: Check health is offered.
    bool usbReadable = true;
    LimitedCause cause = LimitedCause::noHealthData;
    // When it cannot: whether the system would let it (a Mac before macOS 27
    // does not), or this program or this user cannot take the drive.
    bool systemAllowsUSBHandOver = true;
};

// The summary of a drive without health data. Never fails.
DriveSummary limitedSummary(const DriveKit::Drive& drive, const LimitedFacts& facts,
                            const Platform::MountConventions& conventions);

// Why a drive's connection gives no health data: an NVMe bridge, a USB drive
// that Check health can read, one the system would not hand over (a Mac
// before macOS 27), one whose enclosure gives the system's own driver nothing
// while no hand-over is offered, or the system itself.
std::string limitedReason(DriveKit::Transport transport, std::optional<DriveKit::Bridge::Kind> bridgeKind, bool usbReadable,
                          bool systemAllowsUSBHandOver = true);

// Why the drive has no health data, for a cause other than its connection;
// nothing for `noHealthData`, whose reason is the connection's.
std::optional<std::string> causeReason(LimitedCause cause);

// The drive's line from the reason: the reason, then what is still tracked
// (its errors when the system counts them, else its speed and free space).
std::string limitedLine(const std::string& reason, bool tracksErrors);

// How the drive was read, as the present sentences joined. `namedAfterVolume`:
// the drive reports no model of its own and is named after its volume (a
// drive named after its enclosure, or "Internal drive", is not).
std::string limitedReadSource(DriveKit::Transport transport, const std::optional<DriveKit::Bridge>& bridge,
                              bool namedAfterVolume, bool usbReadable, LimitedCause cause, bool tracksErrors,
                              bool systemAllowsUSBHandOver = true);

// The error-counter rows of the health log, each counter the system keeps
// with the note "Since connected": read errors, write errors, read retries,
// write retries, then the total where only that is kept. A count is written
// as the locale writes it ("1,234"; Arabic-Indic digits in Arabic), as every
// figure of the log is; Support::NumberText::countValue reads it back.
std::vector<DriveSummary::Field> errorCounterRows(const ErrorCounters& counters);

// The key of the row for failed reads and writes counted together, which
// only Linux's SCSI layer keeps.
inline constexpr std::string_view ioErrorsRowKey = "Read and write errors";

} // namespace Pelloran
