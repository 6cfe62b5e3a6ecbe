/*
 * Runs optional transfer modes through transferModeFields and compares the complete list of rows,
 * so a missing, extra or reordered row fails just as a wrong text does. The first two texts of a
 * TransferMode feed the "Transfer mode" row and the next two the "SATA transfer mode" row, the
 * current mode before the supported one.
 */
#include "Pelloran/rules/model/TransferModeFields.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using DriveKit::TransferMode;

TEST(TransferModeFields, RowsForEachKindOfDrive)
{
    struct Case {
        const char* name;
        std::optional<TransferMode> mode;
        // Spaces within a current mode's text become no-break spaces (U+00A0), while those around
        // the bar stay ordinary. A supported mode standing alone keeps ordinary spaces between
        // U+2066 and U+2069.
        std::vector<DriveSummaryField> rows;
    };
    const Case cases[] = {
        {"no transfer mode", std::nullopt, {}},
        {"own SSD with link texts",
         TransferMode{"PCIe 4.0 \u00D74", "PCIe 4.0 \u00D74", std::nullopt, std::nullopt, true},
         {{"Transfer mode", "Built into Apple silicon", "", "Transfer mode"}}},
        {"PCIe running below what it supports",
         TransferMode{"PCIe 3.0 \u00D72", "PCIe 4.0 \u00D74", std::nullopt, std::nullopt, std::nullopt},
         {{"Transfer mode", "PCIe\u00A03.0\u00A0\u00D72 | PCIe\u00A04.0\u00A0\u00D74", "", "Transfer mode"}}},
        {"USB enclosure with a SATA drive",
         TransferMode{"USB 5 Gb/s", std::nullopt, "SATA 3 Gb/s", "SATA 6 Gb/s", std::nullopt},
         {{"Transfer mode", "USB\u00A05\u00A0Gb/s", "", "Transfer mode"},
          {"SATA transfer mode", "SATA\u00A03\u00A0Gb/s | SATA\u00A06\u00A0Gb/s", "", "SATA transfer mode"}}},
        {"only a supported SATA generation",
         TransferMode{std::nullopt, std::nullopt, std::nullopt, "SATA 6 Gb/s", std::nullopt},
         {{"SATA transfer mode", "Supports \u2066SATA 6 Gb/s\u2069", "", "SATA transfer mode"}}},
        {"own SSD with a SATA text",
         TransferMode{std::nullopt, std::nullopt, "SATA 6 Gb/s", std::nullopt, true},
         {{"Transfer mode", "Built into Apple silicon", "", "Transfer mode"},
          {"SATA transfer mode", "SATA\u00A06\u00A0Gb/s", "", "SATA transfer mode"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(transferModeFields(c.mode), c.rows) << c.name;
}
