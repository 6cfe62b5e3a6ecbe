#pragma once

#include <cstdint>

namespace Pelloran {

// The SplitMix64 generator with fixed recipes for its draws, so one seed
// gives the same sequence everywhere (the globes' point clouds and puffs).
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t state) : state_(state) {}

    std::uint64_t next();
    // A uniform integer below `bound` (above 0), without bias.
    std::uint64_t next(std::uint64_t bound);
    // A draw in lo ..< hi (hi never comes out).
    double halfOpen(double lo, double hi);
    // A draw in lo ... hi (both ends can come out).
    double closed(double lo, double hi);

    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

} // namespace Pelloran
