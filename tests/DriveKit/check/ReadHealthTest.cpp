/*
 * Runs Checker::readHealth against fake USB enclosures that can be told which pass-through blocks
 * and which INQUIRY to answer. The first two tests hand it a ready-made Drive, while the last
 * hands it a raw USB device entry and lets the call work out the drive itself. The fake records
 * the blocks it is sent, counts its releases and keeps diagnostics, so the tests judge the traffic
 * and the logged lines as well as the returned report or error.
 */
#include "CheckRig.h"

#include "DriveKit/smart/ata/ATAIdentity.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using CheckRig::FakeEnclosure;

namespace {

// Builds disk6 as a USB drive, with USB facts when `ids` (vendor, product) is given. Without them
// `drive.usb` stays empty although the transport still says USB, which is how a case asks for the
// wording that names no bridge.
Drive enclosed(std::optional<std::pair<std::int64_t, std::int64_t>> ids)
{
    Drive drive;
    drive.bsdName = "disk6";
    drive.model = "CT1000MX500SSD1";
    drive.sizeBytes = 1'000'204'886'016;
    drive.transport = Transport::usb;
    if (ids) drive.usb = USBInfo{ids->first, ids->second, 0x02100000, std::nullopt, std::nullopt, 7};
    return drive;
}

// Compares whole blocks, so a block of another length or with one different byte doesn't count as
// sent.
bool sentBlock(const FakeEnclosure& enclosure, const std::vector<std::uint8_t>& block)
{
    return std::find(enclosure.sent.begin(), enclosure.sent.end(), block) != enclosure.sent.end();
}

} // namespace

TEST(CheckReadHealth, ReadsThroughTheBlockThatAnswersAndNamesTheBridge)
{
    using Variant = SAT::Variant;
    struct Case {
        const char* name;
        std::optional<std::pair<std::int64_t, std::int64_t>> ids;
        // Passed in this order to FakeEnclosure::ssd: whether the 16-byte block, the 12-byte block
        // and INQUIRY are answered.
        bool takes16, takes12, inquiry;
        std::vector<std::string> lines;
        std::string source;
        // The block form the SMART reads must use. It follows from which block was answered, with
        // 16 preferred when both are.
        Variant smartVariant;
    };
    const Case cases[] = {
        {"a SATA bridge taking the 16-byte block", std::pair{0x174C, 0x1153}, true, true, true,
         {"Enclosure reports: ASMT 2115", "Drive: CT1000MX500SSD1 (ATA PASS-THROUGH 16)"},
         "ATA SMART over USB (ASMedia ASM1153 bridge)", Variant::sixteen},
        {"a bridge that answers only the 12-byte block", std::pair{0x152D, 0x0578}, false, true, true,
         {"Enclosure reports: ASMT 2115", "Drive: CT1000MX500SSD1 (ATA PASS-THROUGH 12)"},
         "ATA SMART over USB (JMicron JMS578 bridge)", Variant::twelve},
        {"no USB facts", std::nullopt, true, true, true,
         {"Enclosure reports: ASMT 2115", "Drive: CT1000MX500SSD1 (ATA PASS-THROUGH 16)"}, "ATA SMART over USB",
         Variant::sixteen},
        {"INQUIRY fails, IDENTIFY works", std::pair{0x0BDA, 0x1234}, true, true, false,
         {"Drive: CT1000MX500SSD1 (ATA PASS-THROUGH 16)"}, "ATA SMART over USB (Realtek bridge)", Variant::sixteen},
        {"an NVMe bridge that answers IDENTIFY after all is read like any other", std::pair{0x174C, 0x2362}, true, true,
         true, {"Enclosure reports: ASMT 2115", "Drive: CT1000MX500SSD1 (ATA PASS-THROUGH 16)"},
         "ATA SMART over USB (ASMedia ASM2362 bridge)", Variant::sixteen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new enclosure for each case keeps `sent` and `releases` from carrying over. Otherwise
        // a 16-byte read from the first case would break the check in the second that no such read
        // was sent.
        auto enclosure = FakeEnclosure::ssd(c.takes16, c.takes12, c.inquiry);
        std::vector<std::string> lines;
        const auto drive = enclosed(c.ids);
        const auto read = Checker::readHealth(*enclosure, drive, [&](const std::string& line) { lines.push_back(line); });
        // A failed read has no value to inspect, so the test stops here and the remaining cases
        // don't run.
        ASSERT_TRUE(read.ok()) << read.error().description();
        EXPECT_EQ(lines, c.lines);
        const auto& readReport = read.value();
        EXPECT_EQ(readReport.source, c.source);
        EXPECT_EQ(readReport.model, "CT1000MX500SSD1");
        EXPECT_EQ(readReport.drive.bsdName, "disk6");
        EXPECT_TRUE(readReport.selfTests.empty()) << "no self-test log is read over USB";
        EXPECT_FALSE(readReport.attributes.empty());
        EXPECT_TRUE(sentBlock(*enclosure, SAT::smartReadData(c.smartVariant)));
        EXPECT_TRUE(sentBlock(*enclosure, SAT::smartReadThresholds(c.smartVariant)));
        // The form that must stay unused. In the 12-byte case this is sixteen: once the 12-byte
        // block has answered, the SMART data must not be asked for with the refused form.
        const auto other = c.smartVariant == Variant::sixteen ? Variant::twelve : Variant::sixteen;
        EXPECT_FALSE(sentBlock(*enclosure, SAT::smartReadData(other)));
        EXPECT_EQ(enclosure->releases, 0) << "the owner gives the device back, not the read";
    }
}

TEST(CheckReadHealth, ExplainsAnEnclosureThatPassesNothingOn)
{
    struct Case {
        std::optional<std::pair<std::int64_t, std::int64_t>> ids;
        std::string sentence;
    };
    // The sentence depends on how much the ids reveal: no ids gives the plain wording, a known
    // chip is named, 0x152D with the unlisted product 0x0580 falls back to the vendor, and an
    // unknown vendor becomes "USB bridge". An NVMe bridge gets a sentence of its own.
    const Case cases[] = {
        {std::nullopt, "This enclosure doesn't pass health requests through to the drive."},
        {std::pair{0x174C, 0x2362}, "This is an NVMe enclosure (ASMedia ASM2362). NVMe-over-USB support is the next step."},
        {std::pair{0x0BDA, 0x9210}, "This is an NVMe enclosure (Realtek RTL9210). NVMe-over-USB support is the next step."},
        {std::pair{0x152D, 0x0578}, "This enclosure (JMicron JMS578 bridge) doesn't pass health requests through to the drive."},
        {std::pair{0x152D, 0x0580}, "This enclosure (JMicron bridge) doesn't pass health requests through to the drive."},
        {std::pair{0x04E8, 0x61F5}, "This enclosure (USB bridge) doesn't pass health requests through to the drive."},
    };
    for (const auto& c : cases) {
        auto enclosure = FakeEnclosure::ssd(false, false, true);
        // Noted before the read starts, so it has to come out ahead of the two refusals that the
        // read itself causes.
        enclosure->diagnostics.note("CBW 55D40001 36 in 12");
        std::vector<std::string> lines;
        const auto read = Checker::readHealth(*enclosure, enclosed(c.ids), [&](const std::string& line) { lines.push_back(line); });
        ASSERT_FALSE(read.ok());
        // The kind is checked apart from the text, since the sentence varies between cases while
        // the kind must not.
        EXPECT_EQ(read.error().kind(), Checker::Failure::Kind::unsupported);
        EXPECT_EQ(read.error().description(), c.sentence);
        // The device's own diagnostics follow the enclosure's line, indented, oldest first.
        EXPECT_EQ(lines, (std::vector<std::string>{"Enclosure reports: ASMT 2115", "  CBW 55D40001 36 in 12",
                                                   "  refused 133", "  refused 161"}));
    }
}

TEST(CheckReadHealth, DescribesADriveFromItsUSBDevice)
{
    Platform::DeviceEntry device;
    // Comes back twice below: as the registry ID, and in lowercase hex as the name "usb-1000abc",
    // which stands in for a BSD name.
    device.id = 0x1000ABC;
    device.className = "IOUSBHostDevice";
    device.properties = {{"idVendor", 0x152D}, {"idProduct", 0x0578}, {"locationID", 0x02100000},
                         {"USB Vendor Name", "JMicron"}, {"UsbLinkSpeed", 5'000'000'000LL}};

    // IDENTIFY fails while the drive is described and answers when the read asks again.
    auto flaky = FakeEnclosure::ssd();
    // Two refusals use up the attempt to describe the drive, and the later read succeeds. The
    // description is not filled in afterwards, so the expectations below still find the fallback
    // model and a size of 0.
    flaky->refuseFirst = 2;
    const auto read = Checker::readHealth(*flaky, device, [](const std::string&) {});
    ASSERT_TRUE(read.ok());
    const auto& drive = read.value().drive;
    EXPECT_EQ(drive.bsdName, "usb-1000abc");
    EXPECT_EQ(drive.model, "USB drive") << "no identity and no product name";
    EXPECT_EQ(drive.sizeBytes, 0);
    EXPECT_EQ(drive.transport, Transport::usb);
    // Unset means unknown, which is different from false: without an identity nothing tells
    // whether the drive is solid state.
    EXPECT_EQ(drive.isSolidState, std::nullopt);
    EXPECT_TRUE(drive.volumes.empty());
    ASSERT_TRUE(drive.usb);
    EXPECT_EQ(drive.usb->vendorID, 0x152D);
    EXPECT_EQ(drive.usb->locationID, 0x02100000);
    EXPECT_EQ(drive.usb->productName, std::nullopt);
    EXPECT_EQ(drive.usb->vendorName, "JMicron");
    EXPECT_EQ(drive.usb->registryID, 0x1000ABCu);
    // The link comes from "UsbLinkSpeed"; the second half erases that property and expects no
    // link.
    EXPECT_TRUE(drive.link);
    EXPECT_EQ(read.value().source, "ATA SMART over USB (JMicron JMS578 bridge)");

    // A drive that answers at once is described by its identity.
    auto steady = FakeEnclosure::ssd();
    // A product name is now available, yet the model expected below is the one from the drive's
    // identity, which shows that the identity takes precedence.
    device.properties["USB Product Name"] = "USB to ATA/ATAPI Bridge";
    device.properties.erase("UsbLinkSpeed");
    const auto again = Checker::readHealth(*steady, device, [](const std::string&) {});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value().drive.model, "CT1000MX500SSD1");
    // The sector count times 512 bytes, 1,000,204,886,016, the same size that `enclosed` gives its
    // drive.
    EXPECT_EQ(again.value().drive.sizeBytes, 1953525168LL * 512);
    EXPECT_EQ(again.value().drive.isSolidState, true);
    EXPECT_FALSE(again.value().drive.link);
}
