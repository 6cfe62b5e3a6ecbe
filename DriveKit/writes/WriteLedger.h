#pragma once

#include "DriveKit/writes/WriteInterval.h"
#include "DriveKit/writes/WriteSample.h"
#include "Platform/processes/ProgramLocations.h"

#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>

namespace DriveKit {

// Turns successive samples of every process's counter into intervals of
// bytes written by owner. Processes that came and went, reused identifiers,
// counters that moved backwards and long pauses are handled here; when the
// samples carry the storage device's own counter, the system is credited
// with what the device wrote beyond everything the visible processes account
// for. A plain value: its owner must not call `take` from two threads at once.
class WriteLedger {
public:
    // The longest pause between two samples that still yields an interval.
    static constexpr std::chrono::seconds maxGap{900};

    // Owners are told apart with the platform's program locations.
    explicit WriteLedger(std::shared_ptr<const Platform::ProgramLocations> locations);

    // The interval since the previous sample, or nothing for the first sample,
    // a sample that is not later than the previous one, or one more than
    // `maxGap` after it (exactly `maxGap` still counts). The sample always
    // becomes the previous one.
    std::optional<WriteInterval> take(const WriteSample& sample);

    // The bytes credited to the system: the larger of what system processes
    // were seen to write and what the device wrote beyond all other owners.
    static std::uint64_t systemShare(std::uint64_t visibleSystem, std::uint64_t others,
                                     std::optional<std::uint64_t> drive);

    const std::unordered_map<std::int32_t, ProcessWrites>& last() const { return last_; }
    std::optional<Support::Date> lastAt() const { return lastAt_; }
    std::optional<std::uint64_t> lastDrive() const { return lastDrive_; }

private:
    void remember(const WriteSample& sample);

    std::shared_ptr<const Platform::ProgramLocations> locations_;
    std::unordered_map<std::int32_t, ProcessWrites> last_;
    std::optional<Support::Date> lastAt_;
    std::optional<std::uint64_t> lastDrive_;
};

} // namespace DriveKit
