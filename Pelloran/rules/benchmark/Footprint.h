#pragma once

#include <cstdint>

namespace Pelloran {

// The app's own write footprint, and the part of it that benchmarks wrote, so
// the app can tell its test writes apart from the rest.
struct Footprint {
    struct Bench {
        std::uint64_t internalSSD = 0; // bytes benchmarks wrote to volumes of the internal SSD
        std::uint64_t otherDrives = 0; // bytes benchmarks wrote anywhere else

        bool operator==(const Bench&) const = default;
    };

    std::uint64_t written = 0; // bytes the app wrote
    Bench bench;

    bool operator==(const Footprint&) const = default;

    // The process-wide tally of benchmark writes since launch, copied under its lock.
    static Bench benchWrites();
    // Adds an amount the benchmark wrote; amounts below 1 are ignored. Any thread.
    static void addBenchWrites(std::int64_t bytes, bool internal);
};

} // namespace Pelloran
