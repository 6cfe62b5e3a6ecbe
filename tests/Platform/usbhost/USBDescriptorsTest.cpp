/*
 * Tests the parsing of USB configuration descriptors from raw bytes, written as hex text and
 * converted by hex. One test walks a complete UAS enclosure and checks how endpoints and pipe
 * usages are attached to their settings. A table then gives damaged input and expects an exact
 * message with the byte offset. The last test cuts one configuration out of the concatenated
 * descriptors that a device node delivers.
 */
#include "Platform/smart/HexPage.h"
#include "Platform/usbhost/USBDescriptors.h"

#include <gtest/gtest.h>

using namespace Platform;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Bad hex is recorded as a failure and yields no bytes, so a typing mistake shows up here and not
// just as a puzzling parse result.
Bytes hex(const char* text)
{
    auto bytes = HexPage::parse(text);
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? bytes.value() : Bytes{};
}

} // namespace

TEST(USBDescriptors, WalksAConfigurationWithItsSettingsAndPipeUsages)
{
    // A UAS enclosure: Bulk-Only in alternate 0, UAS in alternate 1 with
    // SuperSpeed companions and Pipe Usage descriptors, and a class
    // descriptor of an unknown type stepped over.
    const auto bytes = hex("09 02 60 00 01 01 00 80 32"
                           "09 04 00 00 02 08 06 50 00"
                           "07 05 81 02 00 04 00  06 30 0F 00 00 00"
                           "07 05 02 02 00 04 00  06 30 0F 00 00 00"
                           "05 21 01 02 03"
                           "09 04 00 01 02 08 06 62 00"
                           "07 05 01 02 00 04 00  06 30 00 00 00 00  04 24 01 00"
                           "07 05 82 02 00 04 00  06 30 00 05 00 00  04 24 02 00  04 24 03 00");
    // The lengths add up to the declared total: 9 + 9 + 13 + 13 + 5 for the header, alternate 0
    // and the class descriptor, then 9 + 17 + 21 for alternate 1, which is 96 or 0x60.
    const auto configuration = USBConfigurationDescriptor::parse(bytes);
    ASSERT_TRUE(configuration.ok()) << configuration.error();
    EXPECT_EQ(configuration->value, 1);
    EXPECT_EQ(configuration->totalLength, 0x60);
    ASSERT_EQ(configuration->interfaces.size(), 2u);
    const auto* bulkOnly = configuration->find(0, 0);
    ASSERT_NE(bulkOnly, nullptr);
    EXPECT_EQ(bulkOnly->protocol, 0x50);
    ASSERT_EQ(bulkOnly->endpoints.size(), 2u);
    EXPECT_TRUE(bulkOnly->endpoints[0].isIn());
    // The size is stored low byte first: "00 04" is 0x0400 = 1024.
    EXPECT_EQ(bulkOnly->endpoints[0].maxPacketSize, 1024);
    EXPECT_EQ(bulkOnly->endpoints[1].transferType(), USBTransferType::bulk);
    const auto* uas = configuration->find(0, 1);
    ASSERT_NE(uas, nullptr);
    EXPECT_EQ(uas->endpoints[0].pipeIDs, (Bytes{1}));
    // A pipe usage belongs to the endpoint before it, across the companion in between; the two
    // that follow endpoint 0x82 are both kept, in order.
    EXPECT_EQ(uas->endpoints[1].pipeIDs, (Bytes{2, 3}));
    EXPECT_EQ(configuration->find(0, 2), nullptr);
    // Only the nine bytes of the interface descriptor itself are rebuilt, without the endpoints
    // that follow it.
    EXPECT_EQ(interfaceDescriptorBytes(*uas), hex("09 04 00 01 02 08 06 62 00"));
}

TEST(USBDescriptors, EveryStepIsBoundedByTheBytesAndItsOwnLength)
{
    struct Case {
        const char* name;
        const char* bytes;
        const char* problem; // empty: the walk succeeds
    };
    // The header and one interface take 9 + 9 = 18 bytes, hence the frequent "byte 18". Many cases
    // declare 0x20 = 32 bytes but supply fewer, so the bytes at hand must bound the walk, not just
    // the total. A length of 0 must be an error because the walk would otherwise not advance. In
    // the second case the total of 0x12 = 18 stops the walk before three zeros that would fail it.
    const std::vector<Case> cases{
        {"the total counts past the bytes read: only what was read is walked",
         "09 02 FF 00 01 01 00 80 32  09 04 00 00 00 08 06 50 00", ""},
        {"bytes past the total are not walked", "09 02 12 00 01 01 00 80 32  09 04 00 00 00 08 06 50 00  00 00 00", ""},
        {"a zero length", "09 02 20 00 01 01 00 80 32  09 04 00 00 00 08 06 50 00  00 05 81", "a descriptor of length 0 at byte 18"},
        {"a length of one", "09 02 20 00 01 01 00 80 32  01 04", "a descriptor of length 1 at byte 9"},
        {"a length past the end", "09 02 20 00 01 01 00 80 32  09 04 00 00 00 08 06 50 00  20 05",
         "the descriptor at byte 18 claims 32 bytes, 2 are left"},
        {"a lone byte at the end", "09 02 20 00 01 01 00 80 32  09 04 00 00 00 08 06 50 00  07",
         "a truncated descriptor at byte 18"},
        {"a short endpoint", "09 02 20 00 01 01 00 80 32  09 04 00 00 01 08 06 50 00  04 05 81 02",
         "at byte 18: endpoint descriptor of 4 bytes, shorter than 7"},
        {"a short pipe usage", "09 02 20 00 01 01 00 80 32  09 04 00 00 01 08 06 62 00  07 05 81 02 00 02 00  03 24 01",
         "at byte 25: pipe usage descriptor of 3 bytes, shorter than 4"},
        {"a total shorter than the header", "09 02 05 00 01 01 00 80 32", "wTotalLength 5 is shorter than the configuration descriptor"},
        {"not a configuration", "09 04 00 00 00 08 06 50 00", "a descriptor of type 0x04 where the configuration descriptor belongs"},
        {"nothing", "", "configuration descriptor of 0 bytes"},
    };
    for (const auto& c : cases) {
        const auto parsed = USBConfigurationDescriptor::parse(hex(c.bytes));
        if (std::string(c.problem).empty()) {
            // The conditional is needed because error() may be asked for only when the parse
            // failed.
            EXPECT_TRUE(parsed.ok()) << c.name << ": " << (parsed.ok() ? "" : parsed.error());
        } else {
            ASSERT_FALSE(parsed.ok()) << c.name;
            EXPECT_EQ(parsed.error(), c.problem) << c.name;
        }
    }
}

TEST(USBDescriptors, FindsAConfigurationInADeviceNodesDescriptors)
{
    // The device descriptor, then configuration 1 (12 bytes claimed) and configuration 2.
    const Bytes device(18, 0x12);
    // The device descriptor is filler of the right size: 18 bytes, the first of which gives the
    // length 0x12 = 18.
    Bytes file = device;
    // AA BB CC form no valid descriptor, so the search has to jump by the total of 12 bytes to
    // reach the next configuration at byte 30. The sixth byte is the configuration's number.
    const auto first = hex("09 02 0C 00 01 01 00 80 32 AA BB CC");
    const auto second = hex("09 02 09 00 00 02 00 80 32");
    file.insert(file.end(), first.begin(), first.end());
    file.insert(file.end(), second.begin(), second.end());
    EXPECT_EQ(configurationInDescriptorFile(file, 1), first);
    EXPECT_EQ(configurationInDescriptorFile(file, 2), second);
    // Without a wanted number the first configuration is taken.
    EXPECT_EQ(configurationInDescriptorFile(file, std::nullopt), first);
    EXPECT_EQ(configurationInDescriptorFile(file, 3), std::nullopt);
    // A configuration cut off by the end is given as far as it goes.
    const Bytes cut(file.begin(), file.begin() + 18 + 10);
    // Of the 28 bytes kept, 18 are the device descriptor, which leaves 10 of the 12 that the
    // configuration declares.
    EXPECT_EQ(configurationInDescriptorFile(cut, 1), Bytes(first.begin(), first.begin() + 10));
    EXPECT_EQ(configurationInDescriptorFile(device, 1), std::nullopt);
}
