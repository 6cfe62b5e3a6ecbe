#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/text/FixedTexts.h"
#include "Pelloran/catalog/PelloranText.h"

#include "TestSupport/MacWording.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::string lines(const std::vector<std::string>& faults)
{
    std::string joined;
    for (const auto& fault : faults) joined += "\n  " + fault;
    return joined;
}

} // namespace

// Every catalog of every bundle the application shows, in every language.
TEST(HostWording, EveryTextOfTheApplicationThatNamesTheMacIsRenderedOrMarked)
{
    auto faults = TestSupport::hostWordingFaults(Pelloran::texts(), {});
    const auto library = TestSupport::hostWordingFaults(DriveKit::texts(), DriveKit::fixedTexts());
    faults.insert(faults.end(), library.begin(), library.end());
    EXPECT_TRUE(faults.empty()) << lines(faults);
}

// A literal naming the Mac in the application's code is a key of one of its
// catalogs, so the catalog audit covers it.
TEST(HostWording, ApplicationLiteralsThatNameTheMacAreCatalogKeys)
{
    const auto literals =
        TestSupport::stringLiterals({TestSupport::sourcePath("Pelloran"), TestSupport::sourcePath("PelloranWidget")});
    ASSERT_FALSE(literals.empty());
    for (const auto& literal : literals) {
        if (!TestSupport::namesTheMac(literal.text)) continue;
        const bool key = Pelloran::texts().hasKey(literal.text, "en") || DriveKit::texts().hasKey(literal.text, "en");
        EXPECT_TRUE(key) << literal.file.string() << ":" << literal.line << ": \"" << literal.text
                         << "\" names the Mac: make it a catalog key with a host rendering or mark";
    }
}

TEST(HostWording, ApplicationTextsFollowTheProcessWording)
{
    {
        const TestSupport::ScopedWording mac(Support::Wording::mac);
        EXPECT_EQ(Pelloran::formatted("macOS code %@", {std::string("F8DA0009")}), "macOS code F8DA0009");
    }
    const TestSupport::ScopedWording host(Support::Wording::host);
    EXPECT_EQ(Pelloran::formatted("macOS code %@", {std::string("EBUSY (16)")}), "Linux error EBUSY (16)");
    // A marked text keeps its words: only a Mac shows it.
    EXPECT_EQ(Pelloran::text("Built into Apple silicon"), "Built into Apple silicon");
    EXPECT_TRUE(Pelloran::texts().neverOnHost().contains("Built into Apple silicon"));
}
