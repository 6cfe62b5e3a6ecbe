/*
 * Checks the UTF-8 helpers in both directions: bytes repaired, judged valid and split into code
 * points, then code points appended as bytes. Ill-formed input is expected to turn into
 * replacement characters.
 */
#include "Support/Utf8.h"

#include <gtest/gtest.h>

using namespace Support;

namespace {
// U+FFFD, the replacement character, as its three UTF-8 bytes.
const std::string fffd = "\xEF\xBF\xBD";
} // namespace

TEST(Utf8, RepairsEachMaximalIllFormedSubpart)
{
    struct Case {
        std::string bytes;
        std::string repaired;
        const char* what;
    };
    // E2 82 is a proper start of a three-byte sequence, so the pair becomes one replacement. ED
    // may not be followed by A0, so in ED A0 80 each byte is replaced alone. The NUL case passes
    // its length because a plain literal would end at the first zero byte.
    const Case cases[] = {
        {"Ab", "Ab", "ASCII"},
        {"caf\xC3\xA9", "caf\xC3\xA9", "two bytes"},
        {"\xF0\x9F\x92\xBE", "\xF0\x9F\x92\xBE", "four bytes"},
        {std::string("\0A", 2), std::string("\0A", 2), "NUL is text here"},
        {"\xFF" "A", fffd + "A", "a byte that never starts a sequence"},
        {"\xC0\x80", fffd + fffd, "an overlong lead byte"},
        {"\xE0\x80\x80", fffd + fffd + fffd, "an overlong three-byte form"},
        {"\xE2\x82", fffd, "a cut sequence is one replacement"},
        {"\xE2\x82x", fffd + "x", "cut short by a character"},
        {"\xED\xA0\x80", fffd + fffd + fffd, "a surrogate"},
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, "above U+10FFFF"},
        {"\x80\xBF", fffd + fffd, "lone continuation bytes"},
        {"", "", "nothing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8::repaired(c.bytes), c.repaired) << c.what;
        // Bytes are valid exactly when repairing leaves them unchanged.
        EXPECT_EQ(Utf8::isValid(c.bytes), c.bytes == c.repaired) << c.what;
        EXPECT_TRUE(Utf8::isValid(Utf8::repaired(c.bytes))) << c.what;
    }
}

TEST(Utf8, CodePointsAndBack)
{
    EXPECT_EQ(Utf8::codePoints("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xBE"),
              (std::vector<char32_t>{U'a', 0xE9, 0x20AC, 0x1F4BE}));
    EXPECT_EQ(Utf8::codePoints("\xE2\x82x"), (std::vector<char32_t>{0xFFFD, U'x'})) << "as repaired reads it";
    std::string out;
    for (const char32_t c : {char32_t{0x41}, char32_t{0xE9}, char32_t{0x20AC}, char32_t{0x1F4BE}}) Utf8::append(out, c);
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xBE");
    out.clear();
    // D800 is the first surrogate and 110000 the first value past the last code point; each must
    // append one replacement.
    Utf8::append(out, 0xD800);
    Utf8::append(out, 0x110000);
    EXPECT_EQ(out, fffd + fffd) << "no surrogates, nothing above U+10FFFF";
}
