#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

// Arithmetic on figures that come from devices and files: counters never wrap,
// percentages are integer arithmetic, and no NaN or out-of-range double reaches a cast.
namespace Support::Numbers {

__extension__ using UInt128 = unsigned __int128;
__extension__ using Int128 = __int128;

constexpr std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

constexpr std::uint64_t saturatingSubtract(std::uint64_t a, std::uint64_t b)
{
    return a > b ? a - b : 0;
}

constexpr std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

constexpr std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

constexpr std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    return ((a < 0) != (b < 0)) ? std::numeric_limits<std::int64_t>::min()
                                : std::numeric_limits<std::int64_t>::max();
}

// The product, or nothing when it does not fit: for sizes that will size a buffer.
constexpr std::optional<std::uint64_t> checkedMultiply(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    return product;
}

// An unsigned count as a signed one, limited to the largest signed value.
constexpr std::int64_t clampToInt64(std::uint64_t value)
{
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(value > limit ? limit : value);
}

// done × 100 ÷ planned, truncated toward zero, computed without overflow; 0 when nothing was planned.
constexpr std::uint64_t integerPercent(std::uint64_t done, std::uint64_t planned)
{
    if (planned == 0) return 0;
    const UInt128 scaled = static_cast<UInt128>(done) * 100u / planned;
    return scaled > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                              : static_cast<std::uint64_t>(scaled);
}

// Rounds to the nearest whole number, halves away from zero (2.5 → 3, −2.5 → −3).
double roundHalfAwayFromZero(double value);

// A number a stored file can hold (JSON has no NaN or infinity): NaN becomes
// 0 and an infinity the largest finite number of its sign; finite numbers pass unchanged.
double finite(double value);

// The value rounded half away from zero to a step of 1 ÷ `scale` (scale 10:
// one decimal), and finite as `finite` makes it: a number so large that
// value × scale would pass the largest double (it has no fraction left to
// round) is returned as it is instead of becoming an infinity on the way.
double roundedTo(double value, double scale);

// The double as an integer of type T, or nothing when it is NaN, infinite or
// outside T's range. The fraction is truncated toward zero.
template <class T>
    requires std::is_integral_v<T>
std::optional<T> checkedIntegral(double value)
{
    // 2^digits, the exclusive upper bound, is exactly representable as a double.
    constexpr double upper = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    if (!(value < upper)) return std::nullopt; // also NaN and +infinity
    if constexpr (std::is_signed_v<T>) {
        if (!(value >= static_cast<double>(std::numeric_limits<T>::min()))) return std::nullopt;
    } else {
        if (!(value > -1.0)) return std::nullopt; // −0.5 truncates to 0, −1 does not fit
    }
    return static_cast<T>(value);
}

inline std::optional<std::int64_t> checkedInt64(double value) { return checkedIntegral<std::int64_t>(value); }
inline std::optional<std::uint64_t> checkedUInt64(double value) { return checkedIntegral<std::uint64_t>(value); }

} // namespace Support::Numbers
