#pragma once

#include <cstdint>

namespace Pelloran {

// The bytes written to the computer's internal SSD since startup, split into
// what the system wrote to swap, what Pelloran itself wrote since it opened,
// and the rest. The three parts always add up to `total`.
struct WritesBreakdown {
    std::uint64_t total = 0;    // bytes written to the internal SSD since startup
    std::uint64_t swap = 0;     // of these, bytes written to swap
    std::uint64_t pelloran = 0; // of these, bytes Pelloran wrote since it opened
    std::uint64_t other = 0;    // the rest: total − swap − pelloran

    // From the system's figures: the bytes written to the internal SSD since
    // startup and to swap since startup (the total is the larger of the two,
    // as the counters are read at different moments), the bytes Pelloran's
    // own process has written, and the bytes its benchmark wrote to drives
    // other than the internal SSD, which Pelloran's own count includes but
    // which never reached the internal SSD. Pelloran's share never goes below
    // 0 nor above what swap leaves of the total.
    static WritesBreakdown of(std::uint64_t writtenSinceBootBytes, std::uint64_t swapOutBytesSinceBoot,
                              std::uint64_t selfWrittenBytes, std::uint64_t benchmarkOtherDrivesBytes);

    bool operator==(const WritesBreakdown&) const = default;
};

} // namespace Pelloran
