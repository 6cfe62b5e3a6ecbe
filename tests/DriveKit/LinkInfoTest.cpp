/*
 * Pins down how link readings become the texts shown for a drive's connection and an estimated
 * ceiling in MB/s. PCIe links come from raw register values or from a speed code and width,
 * optionally limited by a tunnel; USB links come from a bit rate. Unusable PCIe readings give no
 * link at all, while an unusable capability only loses the comparison with what the link could do.
 */
#include "DriveKit/model/LinkInfo.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using Tunnel = LinkInfo::Tunnel;

TEST(LinkInfo, PCIeFromRegisters)
{
    struct Case {
        std::int64_t status;
        std::optional<std::int64_t> capabilities;
        std::optional<Tunnel> tunnel;
        std::optional<LinkInfo> expected;
    };
    // The low four bits are the speed code and the bits above them the width: 0x43 is code 3, four
    // lanes. The second text appears only when the capabilities exceed the running link, the third
    // whenever they are usable and not below it, so 0x44 against 0x43 has neither. A tunnel can
    // only lower the ceiling: Thunderbolt 3 cuts 7482 to 2800, but a single PCIe 4.0 lane keeps
    // its own 1870 under USB4.
    const Case cases[] = {
        {0x43, 0x44, std::nullopt, LinkInfo{"PCIe 3.0 \u00D74", "PCIe 4.0 \u00D74", "PCIe 4.0 \u00D74", 3743}},
        {0x44, 0x44, std::nullopt, LinkInfo{"PCIe 4.0 \u00D74", std::nullopt, "PCIe 4.0 \u00D74", 7482}},
        {0x44, 0x44, Tunnel::thunderbolt3, LinkInfo{"PCIe 4.0 \u00D74", std::nullopt, "PCIe 4.0 \u00D74", 2800}},
        {0x44, 0x44, Tunnel::thunderbolt5, LinkInfo{"PCIe 4.0 \u00D74", std::nullopt, "PCIe 4.0 \u00D74", 6000}},
        {0x44, 0x44, Tunnel::unknown, LinkInfo{"PCIe 4.0 \u00D74", std::nullopt, "PCIe 4.0 \u00D74", 3800}},
        {0x44, 0x43, std::nullopt, LinkInfo{"PCIe 4.0 \u00D74", std::nullopt, std::nullopt, 7482}},
        {0x24, 0x44, std::nullopt, LinkInfo{"PCIe 4.0 \u00D72", "PCIe 4.0 \u00D74", "PCIe 4.0 \u00D74", 3741}},
        {0x41, std::nullopt, std::nullopt, LinkInfo{"PCIe 1.0 \u00D74", std::nullopt, std::nullopt, 950}},
        {0x45, 0x07, std::nullopt, LinkInfo{"PCIe 5.0 \u00D74", std::nullopt, std::nullopt, 14964}}, // unusable capabilities
        {0x14, 0x44, Tunnel::usb4, LinkInfo{"PCIe 4.0 \u00D71", "PCIe 4.0 \u00D74", "PCIe 4.0 \u00D74", 1870}},
        {0x46, std::nullopt, std::nullopt, std::nullopt}, // code 6 is not in the table
        {0x40, std::nullopt, std::nullopt, std::nullopt}, // code 0
        {0x03, std::nullopt, std::nullopt, std::nullopt}, // width 0
        {0, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinkInfo::pcie(c.status, c.capabilities, c.tunnel), c.expected) << std::hex << c.status;
    }
}

TEST(LinkInfo, PCIeFromSpeedCodeAndWidth)
{
    // This overload takes the code and width already separated; two of four lanes at code 3 halve
    // the ceiling, from 3743 to 1871.
    const auto link = LinkInfo::pcie(LinkInfo::PCIeLink{3, 2}, LinkInfo::PCIeLink{3, 4}, std::nullopt);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->current, "PCIe 3.0 \u00D72");
    EXPECT_EQ(link->capable, "PCIe 3.0 \u00D74");
    EXPECT_EQ(link->ceilingMBps, 1871);
    // A negative width is rejected like a zero one.
    EXPECT_FALSE(LinkInfo::pcie(LinkInfo::PCIeLink{3, -4}, std::nullopt, std::nullopt).has_value());
}

TEST(LinkInfo, TunnelFromThunderboltVersion)
{
    // Values outside the known ones, and a missing version, map to Tunnel::unknown. That still
    // means a tunnel, with its 3800 ceiling above, unlike passing no tunnel.
    const std::pair<std::optional<std::int64_t>, Tunnel> cases[] = {
        {16, Tunnel::thunderbolt3}, {32, Tunnel::usb4},         {48, Tunnel::unknown},
        {64, Tunnel::thunderbolt5}, {128, Tunnel::thunderbolt5}, {std::nullopt, Tunnel::unknown},
        {0, Tunnel::unknown},
    };
    for (const auto& [version, tunnel] : cases) EXPECT_EQ(tunnelFromThunderboltVersion(version), tunnel);
}

TEST(LinkInfo, USBInEnglishAndGerman)
{
    struct Case {
        std::int64_t bitsPerSecond;
        const char* english;
        const char* german;
        std::int64_t ceiling;
    };
    // The ceiling is below the raw rate: 480 Mb/s is 60 MB/s on the wire but expects 43. It stops
    // at 2000, so 40 Gb/s gains nothing over 20. The largest signed value checks that neither the
    // text nor the ceiling overflows.
    const Case cases[] = {
        {12'000'000, "USB 12\u00A0Mb/s", "USB 12\u00A0Mb/s", 1},
        {480'000'000, "USB 480\u00A0Mb/s", "USB 480\u00A0Mb/s", 43},
        {2'500'000'000, "USB 2.5\u00A0Gb/s", "USB 2,5\u00A0Gb/s", 225},
        {5'000'000'000, "USB 5\u00A0Gb/s", "USB 5\u00A0Gb/s", 450},
        {10'000'000'000, "USB 10\u00A0Gb/s", "USB 10\u00A0Gb/s", 1000},
        {20'000'000'000, "USB 20\u00A0Gb/s", "USB 20\u00A0Gb/s", 2000},
        {40'000'000'000, "USB 40\u00A0Gb/s", "USB 40\u00A0Gb/s", 2000},
        {9'223'372'036'854'775'807, "USB 9,223,372,036.9\u00A0Gb/s", "USB 9.223.372.036,9\u00A0Gb/s", 2000},
    };
    for (const auto& c : cases) {
        const auto english = LinkInfo::usb(c.bitsPerSecond, Support::Locale::english());
        EXPECT_EQ(english.current, c.english);
        EXPECT_EQ(english.ceilingMBps, c.ceiling) << c.bitsPerSecond;
        // A USB rate says only how the link runs now, so there is nothing to compare it with.
        EXPECT_FALSE(english.capable.has_value());
        EXPECT_FALSE(english.supported.has_value());
        EXPECT_EQ(LinkInfo::usb(c.bitsPerSecond, Support::Locale{"de_DE"}).current, c.german);
    }
}
