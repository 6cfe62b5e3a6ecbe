#pragma once

#include "DriveKit/writes/WriteOwner.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <map>

namespace DriveKit {

// The bytes written between two samples, by owner. Owners that wrote nothing
// have no entry.
struct WriteInterval {
    Support::Date start; // time of the previous sample
    Support::Date end;   // time of the new sample
    std::map<WriteOwner, std::uint64_t> byOwner;

    // The sum of all owners' bytes (limited to the largest 64-bit count; real counters stay far below it).
    std::uint64_t total() const;

    bool operator==(const WriteInterval&) const = default;
};

} // namespace DriveKit
