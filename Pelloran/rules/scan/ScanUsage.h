#pragma once

#include <cstdint>
#include <vector>

namespace Pelloran {

// The application's own processor share and memory while a scan runs, the
// last 60 samples of each, oldest first.
struct ScanUsage {
    static constexpr std::size_t maxSamples = 60;

    std::vector<double> cpu;           // percent of one core per sample, never negative
    std::vector<std::uint64_t> memory; // resident bytes per sample

    // Appends a sample (a negative share as 0) and drops the oldest beyond 60.
    void append(double cpuPercent, std::uint64_t memoryBytes);

    bool operator==(const ScanUsage&) const = default;
};

} // namespace Pelloran
