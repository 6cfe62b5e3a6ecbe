#include "Pelloran/rules/model/LinkText.h"

#include <gtest/gtest.h>

using namespace Pelloran;

TEST(LinkText, TransferModeWording)
{
    const std::string nbsp = "\u00A0";
    EXPECT_EQ(linkText(std::nullopt, std::nullopt), std::nullopt);
    // Only the supported link: "Supports" with the generation and lanes, kept
    // left to right and bound to its "×".
    EXPECT_EQ(linkText(std::nullopt, std::string("PCIe 4.0 ×4")),
              "Supports \u2066" "4.0" + nbsp + "×4\u2069");
    EXPECT_EQ(linkText(std::nullopt, std::string("SATA 6 Gb/s")), "Supports \u2066SATA 6 Gb/s\u2069");
    // The link in use alone, or both: no-break spaces, each keeping "PCIe ".
    EXPECT_EQ(linkText(std::string("PCIe 3.0 ×2"), std::nullopt), "PCIe" + nbsp + "3.0" + nbsp + "×2");
    EXPECT_EQ(linkText(std::string("PCIe 3.0 ×2"), std::string("PCIe 4.0 ×4")),
              "PCIe" + nbsp + "3.0" + nbsp + "×2 | PCIe" + nbsp + "4.0" + nbsp + "×4");
}
