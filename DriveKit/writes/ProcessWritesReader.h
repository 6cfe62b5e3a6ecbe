#pragma once

#include "DriveKit/writes/ProcessWrites.h"
#include "Platform/processes/ProcessTable.h"

#include <optional>
#include <vector>

namespace DriveKit {

// Reads every process's write counter from the platform's process table.
// Nothing is cached: every call reads afresh, and calls may run on any
// thread at the same time.
class ProcessWritesReader {
public:
    explicit ProcessWritesReader(const Platform::ProcessTable& table) : table_(table) {}

    // Every process that can be read now, in the order the kernel lists them.
    // Identifiers of 0 and below are never read; a process whose usage record
    // cannot be read is left out. Never fails: nothing readable gives an empty list.
    std::vector<ProcessWrites> snapshot() const;

    // One process: nothing when its usage record cannot be read; a start time
    // that cannot be read is 0, a path that cannot be read is empty, a user
    // that cannot be read is unknown, and a path that is not UTF-8 has each
    // ill-formed sequence replaced by U+FFFD.
    std::optional<ProcessWrites> read(std::int32_t pid) const;

private:
    const Platform::ProcessTable& table_;
};

} // namespace DriveKit
