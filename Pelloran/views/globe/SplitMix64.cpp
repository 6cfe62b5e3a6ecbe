/*
 * Each draw steps one 64-bit state by a fixed amount and scrambles a copy of it; the bounded and
 * floating-point draws build on that, so a rejected value uses up a further step of the sequence.
 */
#include "Pelloran/views/globe/SplitMix64.h"

namespace Pelloran {

namespace {
__extension__ using Wide = unsigned __int128;
constexpr double twoToMinus53 = 1.0 / 9007199254740992.0; // 2^-53
constexpr std::uint64_t twoTo53 = std::uint64_t{1} << 53;
} // namespace

std::uint64_t SplitMix64::next()
{
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t SplitMix64::next(std::uint64_t bound)
{
    std::uint64_t x = next();
    Wide m = static_cast<Wide>(x) * bound;
    auto low = static_cast<std::uint64_t>(m);
    // The high half of the product is the result. Low halves under 2^64 mod bound are drawn again,
    // as they would favour some results: for a bound of 3 the threshold is 1, so only a low half
    // of 0 is rejected.
    if (low < bound) {
        const std::uint64_t t = (0 - bound) % bound;
        while (low < t) {
            x = next();
            m = static_cast<Wide>(x) * bound;
            low = static_cast<std::uint64_t>(m);
        }
    }
    return static_cast<std::uint64_t>(m >> 64);
}

double SplitMix64::halfOpen(double lo, double hi)
{
    for (;;) {
        const std::uint64_t r = next() & (twoTo53 - 1);
        const double v = lo + (hi - lo) * (static_cast<double>(r) * twoToMinus53);
        // Rounding can carry the sum up to hi. The two ends must differ, or no draw is ever
        // accepted.
        if (v != hi) return v;
    }
}

double SplitMix64::closed(double lo, double hi)
{
    // One value more than 2^53, so that the last, k = 2^53, stands for hi exactly.
    const std::uint64_t k = next(twoTo53 + 1);
    if (k == twoTo53) return hi;
    return lo + (hi - lo) * (static_cast<double>(k) * twoToMinus53);
}

} // namespace Pelloran
