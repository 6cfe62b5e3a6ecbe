/*
 * Checks that numbers are read and written most significant byte first, at widths from zero to
 * eight bytes and over both byte spans and strings.
 */
#include "Support/BigEndian.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace Support;

TEST(BigEndian, ReadsAndWritesTheMostSignificantByteFirst)
{
    const std::vector<std::uint8_t> bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11};
    EXPECT_EQ(BigEndian::read(std::span(bytes).first(2)), 0x1234u);
    EXPECT_EQ(BigEndian::read(std::span(bytes).subspan(1, 3)), 0x345678u);
    EXPECT_EQ(BigEndian::read(std::span(bytes).first(8)), 0x123456789ABCDEF0u);
    EXPECT_EQ(BigEndian::read(std::span(bytes)), 0x123456789ABCDEF0u) << "at most eight bytes count";
    EXPECT_EQ(BigEndian::read(std::span<const std::uint8_t>()), 0u);
    // The length is given because the text starts with zero bytes, which would otherwise end it at
    // once.
    EXPECT_EQ(BigEndian::read(std::string_view("\x00\x00\x01\x02", 4)), 0x102u);

    std::array<std::uint8_t, 6> block{};
    // The value has five bytes but the field four, so A1 is dropped; the bytes on either side stay
    // zero.
    BigEndian::write(block, 1, 4, 0xA1B2C3D4E5u);
    EXPECT_EQ(block, (std::array<std::uint8_t, 6>{0, 0xB2, 0xC3, 0xD4, 0xE5, 0})) << "only the low four bytes fit";
    std::string frame(5, '\0');
    // 300 is 012Ch, hence 01 and 2C at the end.
    BigEndian::write(frame, 1, 4, 300);
    EXPECT_EQ(frame, std::string("\x00\x00\x00\x01\x2C", 5));
    EXPECT_EQ(BigEndian::read(std::string_view(frame).substr(1)), 300u);
}
