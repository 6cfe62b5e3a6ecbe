/*
 * Checks in one table how a serial number is trimmed and then shown, either whole or as four dots
 * and its last characters, with no text when nothing but white space is left.
 */
#include "DriveKit/document/SerialMask.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace DriveKit;

TEST(SerialMask, ShowsTheLastFewCharactersOrTheWholeSerial)
{
    const std::string dots = "\u2022\u2022\u2022\u2022";
    struct Case {
        const char* name;
        std::optional<std::string> serial;
        std::optional<std::string> masked;
        std::optional<std::string> whole;
    };
    // Half of the characters are shown, rounded down, and at most four: eight give 4, seven give
    // 3, three give 1 and one gives none. The serial with the combining accent has seven
    // characters but eight code points, so counting code points would show four.
    const std::vector<Case> cases{
        {"long, with spaces inside and around", "  ABCD 1234 5678 \n", dots + "5678", "ABCD 1234 5678"},
        {"long", "S3Z1NB0K123456", dots + "3456", "S3Z1NB0K123456"},
        {"eight characters", "ABCDEFGH", dots + "EFGH", "ABCDEFGH"},
        {"seven characters", "ABCDEFG", dots + "EFG", "ABCDEFG"},
        {"short", "AB", dots + "B", "AB"},
        {"three characters", "ABC", dots + "C", "ABC"},
        {"one character", "A", dots, "A"},
        {"spaces only", "   \t\n", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
        {"absent", std::nullopt, std::nullopt, std::nullopt},
        // Characters, not bytes: an accented letter written as two code points is one character.
        {"combining marks", "WD-E\u0301T12", dots + "T12", "WD-E\u0301T12"},
        {"no-break spaces count as white space", "\u00A0AB\u00A0CD\u00A0", dots + "CD", "AB\u00A0CD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SerialMask::shown(c.serial, false), c.masked) << c.name;
        EXPECT_EQ(SerialMask::shown(c.serial, true), c.whole) << c.name;
    }
}
