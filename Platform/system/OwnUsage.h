#pragma once

#include <cstdint>
#include <optional>

namespace Platform {

// This process's own resource use at one moment: the processor time it has
// used, a monotonic clock that counts suspend, and its physical memory.
struct OwnUsage {
    double cpuSeconds = 0;       // user plus system processor time, all threads
    double wallSeconds = 0;      // CLOCK_BOOTTIME, in seconds
    std::uint64_t footprint = 0; // resident memory in bytes

    // Read from the kernel (getrusage, clock_gettime, /proc/self/statm); none
    // when any of them refuses.
    static std::optional<OwnUsage> read();
};

} // namespace Platform
