#pragma once

#include "DriveKit/health/HealthReport.h"
#include "DriveKit/scan/Result.h"
#include "Pelloran/rules/handover/USBReadState.h"
#include "Pelloran/rules/model/DriveReadPass.h"
#include "Pelloran/rules/eject/EjectRequest.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Support/Clock.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace Pelloran {

// The arrival card on screen: the drive that was just plugged in.
struct StoreArrival {
    std::string driveID;
    Support::Date date{};
    std::optional<std::string> usbKey;
    bool autoRead = false; // the card starts the drive's USB health read by itself
    // The row of the arriving drive: what tells it from others that share its id.
    ListKey listKey() const { return ListKey(usbKey.value_or(driveID)); }
    bool operator==(const StoreArrival&) const = default;
};

// Where ejecting a drive, or mounting it again, stands.
struct EjectState {
    enum class Kind { refused, ejecting, ejected, mounting, mountFailed };
    Kind kind = Kind::ejecting;
    std::string reason{}; // what `refused` shows
    // `refused` because a USB hand-over held the drive: cleared when that
    // hand-over ends rather than by the refusal's timer.
    bool heldByHandOver = false;
    bool operator==(const EjectState&) const = default;
};


// A live speed, in bytes per second.
struct Speed {
    double read = 0;
    double write = 0;
    bool operator==(const Speed&) const = default;
};

// The numbering of refreshes: the last one started and the highest applied.
struct RefreshOrder {
    std::int64_t issued = 0;
    std::int64_t applied = 0;
    bool operator==(const RefreshOrder&) const = default;
};

// A disk's cumulative byte counters and when they were read (uptime, so a
// change of the wall clock never looks like time passing).
struct IOSample {
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
    Support::Duration sampledAt{};
    bool operator==(const IOSample&) const = default;

    // Bytes per second since an earlier sample, over at least 0.001 s; a
    // counter that went backwards gives 0 for its direction.
    Speed rates(const IOSample& since) const;
};

// The USB drives whose hand-over the user approved, by USB signature.
struct USBApprovals {
    std::set<std::string> approved;
    bool operator==(const USBApprovals&) const = default;
};

// What the drive read of a refresh gives.
struct DriveReading {
    std::vector<DriveSummary> summaries;
    // Reports whose drive is gone or is now another drive: dropped.
    std::vector<std::string> staleReportKeys;
    // Ids of summaries of which nothing new was read (kept because their
    // drive sleeps, or drawn from the report of a drive away after its
    // hand-over): they give no hourly reading.
    std::vector<std::string> unread{};
    // The USB hand-over may take one of the attached drives (DriveReadPass::Result).
    bool usbAccessAvailable = false;
    // The USB keys of the drives it may take; nothing: every USB drive when
    // it may take one (a reading that speaks for the machine alone).
    std::optional<std::set<std::string>> usbHandOverKeys{};
};

} // namespace Pelloran
