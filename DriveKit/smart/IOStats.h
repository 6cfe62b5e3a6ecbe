#pragma once

#include "Platform/smart/BlockStatistics.h"
#include "Support/Clock.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace DriveKit {

// The cumulative counters the block-storage driver keeps for one drive, and
// when they were sampled. The counters only grow while one driver instance lives.
// A counter the system does not keep is absent, never 0 (which counter of
// each system fills which field: Platform/smart/BlockStatistics.h).
struct IOStats {
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
    std::optional<std::uint64_t> readErrors;
    std::optional<std::uint64_t> writeErrors;
    std::optional<std::uint64_t> readRetries;
    std::optional<std::uint64_t> writeRetries;
    // Failed commands of both directions, where the system counts only a total.
    std::optional<std::uint64_t> errors;
    Support::Date sampledAt{};          // wall time of the sample, for showing and storing
    Support::Duration sampledUptime{};  // monotonic time of the sample, for intervals

    struct Rates {
        double read = 0;  // bytes per second
        double write = 0; // bytes per second
        bool operator==(const Rates&) const = default;
    };

    // The disk's counters now, stamped with both clocks; nothing when they
    // cannot be found. Cheap: nothing is sent to the drive.
    static std::optional<IOStats> read(const Platform::BlockStatistics& statistics, const Support::Clock& clock,
                                       std::string_view bsdName);

    // Transfer rates from an older sample to this one. The interval comes from
    // the monotonic clock, at least 1 ms, so a wall-clock step never makes a
    // speed spike; a counter that went backwards (a new driver instance) gives 0.
    Rates rates(const IOStats& older) const;
    // True when a byte counter went backwards since the older sample.
    bool isRestart(const IOStats& older) const;
    // Reads and writes that failed, however the system counts them: the sum
    // of the two directions where it keeps them (a direction it does not
    // keep adds nothing), else its single total; absent when it keeps none.
    std::optional<std::uint64_t> errorCount() const;

    bool operator==(const IOStats&) const = default;
};

} // namespace DriveKit
