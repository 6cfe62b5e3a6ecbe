#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/text/FixedTexts.h"

#include "TestSupport/MacWording.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

std::string lines(const std::vector<std::string>& faults)
{
    std::string joined;
    for (const auto& fault : faults) joined += "\n  " + fault;
    return joined;
}

// Literals that name the Mac but are no text a person sees, each with why.
const std::map<std::string, std::string, std::less<>> notTexts{
    {"Apple Fabric", "the interconnect a Mac's registry publishes for its internal SSD: a value read, never shown"},
    {"/Library/Apple/", "a folder of a Mac's system programs, matched against executables' paths"},
    {"/System/Library/CoreServices/Finder.app/", "the folder of a Mac's file manager, matched against executables' paths"},
    {"macOSVersion", "a simulated machine file's key for the Mac's system version: a name read, never shown"},
};

} // namespace

TEST(HostWording, EveryDriveKitTextThatNamesTheMacIsRenderedOrMarked)
{
    const auto faults = TestSupport::hostWordingFaults(DriveKit::texts(), DriveKit::fixedTexts());
    EXPECT_TRUE(faults.empty()) << lines(faults);
}

// A literal naming the Mac in the library code is either a catalog key (the
// catalog audit covers it) or one of the listed fixed texts (the fixed-text
// audit covers it): nothing that names the Mac reaches a person unaudited.
TEST(HostWording, LiteralsThatNameTheMacAreAudited)
{
    const auto literals = TestSupport::stringLiterals(
        {TestSupport::sourcePath("Support"), TestSupport::sourcePath("Platform"), TestSupport::sourcePath("DriveKit"),
         TestSupport::sourcePath("WritesService")});
    ASSERT_FALSE(literals.empty());
    const auto fixed = DriveKit::fixedTexts();
    const std::set<std::string_view> fixedSet(fixed.begin(), fixed.end());
    std::set<std::string, std::less<>> seen;
    for (const auto& literal : literals) {
        seen.insert(literal.text);
        if (!TestSupport::namesTheMac(literal.text)) continue;
        const bool audited = DriveKit::texts().hasKey(literal.text, "en") || fixedSet.contains(literal.text) ||
                             notTexts.contains(literal.text);
        EXPECT_TRUE(audited) << literal.file.string() << ":" << literal.line << ": \"" << literal.text
                             << "\" names the Mac: make it a catalog key, or a fixed text in DriveKit/text/FixedTexts.cpp "
                                "passed through fixedText, with a host rendering or mark";
    }
    // The list holds what the code writes, so a rendering cannot drift from its text.
    for (const auto text : fixed) {
        EXPECT_TRUE(seen.contains(text)) << "\"" << text << "\" is listed as a fixed text but no code writes it";
    }
    for (const auto& [text, why] : notTexts) {
        EXPECT_TRUE(seen.contains(text)) << "\"" << text << "\" is excused (" << why << ") but no code writes it";
    }
}

TEST(HostWording, FixedTextsFollowTheProcessWording)
{
    const std::string written = "macOS doesn't report this drive's health.";
    {
        const TestSupport::ScopedWording mac(Support::Wording::mac);
        EXPECT_EQ(DriveKit::fixedText(written), written);
    }
    const TestSupport::ScopedWording host(Support::Wording::host);
    EXPECT_EQ(DriveKit::fixedText(written), "Linux doesn't report this drive's health.");
    // Marked texts have no rendering: only a Mac shows them.
    EXPECT_EQ(DriveKit::fixedText("Macintosh HD"), "Macintosh HD");
    EXPECT_TRUE(DriveKit::texts().neverOnHost().contains("Macintosh HD"));
    // Texts that never named the Mac pass unchanged.
    EXPECT_EQ(DriveKit::text("transport.usb"), "USB");
}
