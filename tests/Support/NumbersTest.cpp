/*
 * Checks integer arithmetic that stops at the limits of its type, and conversions from floating
 * point that refuse what does not fit. The functions come in two kinds: saturating ones return the
 * nearest limit, while checked ones return an empty optional. The cases sit on or right beside the
 * limits, where a wrapped or rounded result would show.
 */
#include "Support/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Support::Numbers;

namespace {
constexpr auto u64max = std::numeric_limits<std::uint64_t>::max();
constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
} // namespace

TEST(Numbers, UnsignedArithmeticSaturatesInsteadOfWrapping)
{
    struct Case {
        std::uint64_t a, b, sum, difference, product;
    };
    // Half the maximum plus one is 2^63, so doubling it gives 2^64, one past the maximum, and
    // saturates. 2^32 times itself is the same product. Differences below zero, such as 2 - 3,
    // stop at 0.
    const Case cases[] = {
        {2, 3, 5, 0, 6},
        {u64max, 1, u64max, u64max - 1, u64max},
        {u64max / 2 + 1, 2, u64max / 2 + 3, u64max / 2 - 1, u64max},
        {0, u64max, u64max, 0, 0},
        {1ULL << 32, 1ULL << 32, 1ULL << 33, 0, u64max},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " and " << c.b);
        EXPECT_EQ(saturatingAdd(c.a, c.b), c.sum);
        EXPECT_EQ(saturatingSubtract(c.a, c.b), c.difference);
        EXPECT_EQ(saturatingMultiply(c.a, c.b), c.product);
    }
}

TEST(Numbers, SignedArithmeticSaturatesTowardTheSignOfTheTrueResult)
{
    EXPECT_EQ(saturatingAdd(i64max, std::int64_t{1}), i64max);
    EXPECT_EQ(saturatingAdd(i64min, std::int64_t{-1}), i64min);
    EXPECT_EQ(saturatingSubtract(i64min, std::int64_t{1}), i64min);
    // The true result is 2^63, one more than the type holds. Negating the minimum directly would
    // be undefined behaviour, so the subtraction cannot be built on that.
    EXPECT_EQ(saturatingSubtract(std::int64_t{0}, i64min), i64max);
    EXPECT_EQ(saturatingMultiply(i64max, std::int64_t{-2}), i64min);
    EXPECT_EQ(saturatingMultiply(i64min, std::int64_t{-1}), i64max);
    EXPECT_EQ(saturatingMultiply(std::int64_t{-4}, std::int64_t{5}), -20);
}

TEST(Numbers, CheckedMultiplyRefusesProductsThatDoNotFit)
{
    // 2^12 times 2^40 is 2^52 and fits, while 2^40 times 2^40 on the next line is 2^80 and does
    // not.
    EXPECT_EQ(checkedMultiply(4096, 1ULL << 40), 1ULL << 52);
    EXPECT_FALSE(checkedMultiply(1ULL << 40, 1ULL << 40).has_value());
    EXPECT_EQ(clampToInt64(u64max), i64max);
    EXPECT_EQ(clampToInt64(42), 42);
}

TEST(Numbers, IntegerPercentTruncatesWithoutOverflow)
{
    struct Case {
        std::uint64_t done, planned, percent;
    };
    // Nothing planned gives 0 instead of a division by zero. The result is not capped at 100: 7 of
    // 3 is 233. With the maximum of the maximum, multiplying by 100 first in 64 bits would
    // overflow, yet the answer must be 100.
    const Case cases[] = {
        {0, 0, 0},       {5, 0, 0},   {1, 3, 33},  {2, 3, 66},   {29, 100, 29}, // 0.29 × 100 is 28.999… in floating point
        {57, 100, 57},   {3, 3, 100}, {7, 3, 233}, {u64max, u64max, 100},
        {u64max, 1, u64max},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(integerPercent(c.done, c.planned), c.percent) << c.done << " of " << c.planned;
    }
}

TEST(Numbers, RoundsHalvesAwayFromZero)
{
    const std::pair<double, double> cases[] = {{2.5, 3}, {-2.5, -3}, {0.5, 1}, {-0.5, -1}, {2.4999, 2}, {1.5, 2}, {0, 0}};
    for (const auto& [value, rounded] : cases) EXPECT_EQ(roundHalfAwayFromZero(value), rounded) << value;
}

TEST(Numbers, CheckedConversionRefusesNaNInfinityAndOutOfRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(checkedInt64(nan));
    EXPECT_FALSE(checkedInt64(inf));
    EXPECT_FALSE(checkedInt64(-inf));
    // The largest int64 has no exact double and rounds up to 2^63, so a plain "not greater than
    // the maximum" test would let this value through.
    EXPECT_FALSE(checkedInt64(9223372036854775808.0)); // 2^63
    EXPECT_EQ(checkedInt64(-9223372036854775808.0), i64min);
    EXPECT_EQ(checkedInt64(-3.9), -3);
    EXPECT_EQ(checkedInt64(1e18), 1'000'000'000'000'000'000LL);

    EXPECT_FALSE(checkedUInt64(18446744073709551616.0)); // 2^64
    // 2^64 - 2048, the largest double below 2^64.
    EXPECT_EQ(checkedUInt64(18446744073709549568.0), 18446744073709549568ULL);
    // The fraction is cut off before the range is judged: -0.5 becomes 0 and fits, while -1.0 does
    // not.
    EXPECT_EQ(checkedUInt64(-0.5), 0u);
    EXPECT_FALSE(checkedUInt64(-1.0));

    EXPECT_EQ(checkedIntegral<std::int8_t>(127.9), 127);
    EXPECT_FALSE(checkedIntegral<std::int8_t>(128.0));
    EXPECT_EQ(checkedIntegral<std::int8_t>(-128.0), -128);
    // -129.5 truncates to -129, one below the minimum. -128.5 alone would truncate to -128 and
    // fit.
    EXPECT_FALSE(checkedIntegral<std::int8_t>(-128.5 - 1));
}
