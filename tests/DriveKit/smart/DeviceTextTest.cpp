/*
 * Checks how text bytes from a device become valid UTF-8, and which characters each trimming
 * function removes from the ends.
 */
#include "DriveKit/smart/DeviceText.h"

#include <gtest/gtest.h>

using namespace DriveKit;

namespace {
std::string decode(std::initializer_list<std::uint8_t> bytes)
{
    const std::vector<std::uint8_t> data(bytes);
    return decodeDeviceText(data);
}
const std::string fffd = "\xEF\xBF\xBD";
} // namespace

TEST(DeviceText, DecodesUtf8ReplacingInvalidSequences)
{
    EXPECT_EQ(decode({'A', 'b'}), "Ab");
    EXPECT_EQ(decode({0xC3, 0xA9}), "\xC3\xA9");                    // é
    EXPECT_EQ(decode({0xF0, 0x9F, 0x92, 0xBE}), "\xF0\x9F\x92\xBE"); // a four-byte character
    EXPECT_EQ(decode({0xFF, 'A'}), fffd + "A");
    // Neither byte can start or continue a valid character, so each gets its own replacement.
    EXPECT_EQ(decode({0xC0, 0x80}), fffd + fffd);           // overlong lead bytes are never valid
    EXPECT_EQ(decode({0xE2, 0x82}), fffd);                  // a cut sequence is one replacement
    EXPECT_EQ(decode({0xE2, 0x82, 'x'}), fffd + "x");
    // After EDh a byte of A0h is not allowed, so the three bytes share no valid prefix and are
    // replaced singly. F4h 90h below fails likewise, being past U+10FFFF.
    EXPECT_EQ(decode({0xED, 0xA0, 0x80}), fffd + fffd + fffd); // a surrogate
    EXPECT_EQ(decode({0xF4, 0x90, 0x80, 0x80}), fffd + fffd + fffd + fffd);
    EXPECT_EQ(decode({0x00, 'A'}), std::string("\0A", 2));
}

TEST(DeviceText, Trimming)
{
    EXPECT_EQ(trimWhitespace("  model\t "), "model");
    // Line ends and NULs survive this function; only the one below removes them.
    EXPECT_EQ(trimWhitespace("model\n"), "model\n");
    EXPECT_EQ(trimWhitespace(std::string("model\0", 6)), std::string("model\0", 6));
    EXPECT_EQ(trimWhitespace("\xC2\xA0model\xE2\x80\x83"), "model"); // no-break and em spaces
    EXPECT_EQ(trimWhitespaceAndControls(std::string("\0 model  two\n\0\0", 16)), "model  two");
    EXPECT_EQ(trimWhitespaceAndControls("\xEF\xBB\xBFmodel"), "model"); // a byte-order mark is a format character
    EXPECT_EQ(trimWhitespaceAndControls("    "), "");

    const std::vector<std::uint8_t> data{'a', 'b', ' ', 'c', ' '};
    // The numbers are start and end, with the end excluded: bytes 2 to 4 are " c ".
    EXPECT_EQ(trimmedText(data, 2, 5), "c");
    EXPECT_EQ(trimmedText(data, 0, 100), "ab c"); // cut to the data
    EXPECT_EQ(trimmedText(data, 7, 9), "");
    EXPECT_EQ(trimmedText(data, 3, 2), "");
}
