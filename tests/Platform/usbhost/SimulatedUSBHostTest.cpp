/*
 * Tests the simulated USB host that is built from a machine description in JSON, and the simulated
 * SATA drive behind a USB bridge. machineWith wraps a list of devices into a complete machine,
 * from which the host keeps the entries that fit and reports a problem for those that do not. The
 * drive is tested on its own: SCSI command blocks go into execute, and status and data come back.
 * Its commands share state, since a failed command leaves the sense data that a later REQUEST
 * SENSE reads.
 */
#include "Platform/blockdevice/SimulatedBlockDevice.h"
#include "Platform/smart/SimulatedSMARTClients.h"
#include "Platform/usbhost/SimulatedSATADrive.h"
#include "Platform/usbhost/SimulatedUSBHost.h"
#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The machine has an ATA and an NVMe SMART entry but just one block device, disk6. Entries can
// thus point at a drive of the wrong protocol (disk0) or at a disk that does not exist (disk9).
std::shared_ptr<const SimulatedMachine> machineWith(const std::string& devices)
{
    // The text stops inside the usbHost object; devices must be a whole JSON array, and the "}}"
    // closes usbHost and the machine.
    const std::string text = R"({"format": "pelloran-machine", "version": 1, "name": "t",
      "smart": {"disk6": {"protocol": "ata", "identify": "0A 0B 0C", "data": "D0 D1"},
                "disk0": {"protocol": "nvme", "log": "00"}},
      "blockDevices": {"disk6": {"blocks": 64}},
      "usbHost": {"devices": )" + devices + "}}";
    auto machine = SimulatedMachine::parse(text, TestSupport::fixturePath("machines/usb-test.json"));
    EXPECT_TRUE(machine.ok());
    // ASSERT cannot be used in a function that returns a value, so a failed parse is recorded
    // above and yields a null machine.
    return machine.ok() ? machine.value() : nullptr;
}

} // namespace

TEST(SimulatedUSBHost, RefusesEntriesThatDoNotFit)
{
    struct Case {
        const char* entry;
        // The start of the expected message; the rest may follow from a deeper parser, as after
        // "configurationDescriptor: ".
        const char* problem;
    };
    const std::vector<Case> cases{
        {R"({"idVendor": 1})", R"(usbHost.devices[0]: the key "locationID" is missing)"},
        {R"({"locationID": -4})", "usbHost.devices[0]: locationID must be positive"},
        {R"({"locationID": 1, "settings": ["scsi"]})", R"(usbHost.devices[0]: a setting is "bulkOnly" or "uas")"},
        {R"({"locationID": 1, "speed": "full"})", R"(usbHost.devices[0]: speed must be "super" or "high")"},
        {R"({"locationID": 1, "faults": [{"fault": "stal"}]})", R"(usbHost.devices[0]: faults[0] "stal" is not a fault)"},
        {R"({"locationID": 1, "faults": [{"fault": "vanish", "phase": "later"}]})",
         R"(usbHost.devices[0]: faults[0] phase must be "command", "data" or "status")"},
        {R"({"locationID": 1, "faults": [{"fault": "vanish", "command": 0}]})",
         "usbHost.devices[0]: faults[0] command counts from 1"},
        {R"({"locationID": 1, "seizeFailure": "fine"})", "usbHost.devices[0]: seizeFailure is not a failure status"},
        {R"({"locationID": 1, "pipeFailures": {"0x1FF": "stall"}})", "usbHost.devices[0]: pipeFailures.0x1FF does not fit"},
        {R"({"locationID": 1, "maxLUN": 16})", R"(usbHost.devices[0]: maxLUN must be 0 to 15 or "none")"},
        {R"({"locationID": 1, "drive": {"passThrough": [10]}})", "usbHost.devices[0]: drive.passThrough holds 16 and 12 only"},
        {R"({"locationID": 1, "drive": {"smart": "disk0"}})", "usbHost.devices[0]: smart.disk0 is no ATA drive"},
        {R"({"locationID": 1, "drive": {"disk": "disk9"}})", "usbHost.devices[0]: disk9 is not a disk of this machine"},
        {R"({"locationID": 1, "configurationDescriptor": "0G"})", "usbHost.devices[0]: configurationDescriptor: "},
    };
    Support::ManualClock clock;
    for (const auto& c : cases) {
        // Must exist before the host, which reports its problems while being constructed. A fresh
        // log for each case keeps an earlier message from satisfying the check.
        Support::ScopedMemoryLog log;
        // The faulty entry comes first, hence "devices[0]" in the messages, and a good one at
        // location 7 follows to show that one mistake does not discard the rest.
        SimulatedUSBHost host(machineWith(std::string("[") + c.entry + R"(, {"locationID": 7}])"), clock);
        ASSERT_EQ(host.problems().size(), 1u) << c.entry;
        EXPECT_TRUE(log.sink().contains(host.problems()[0])); // logged, so a fixture's mistake shows
        // rfind with position 0 matches at the very start only, so this is a prefix test.
        EXPECT_EQ(host.problems()[0].rfind(c.problem, 0), 0u) << host.problems()[0];
        EXPECT_EQ(host.massStorageDevices(), (std::vector<std::int64_t>{7})) << c.entry; // the good entry stays
    }
    Support::ScopedMemoryLog log;
    // Both entries are valid alone; the second is the one reported, under its index 1.
    SimulatedUSBHost twice(machineWith(R"([{"locationID": 7}, {"locationID": 7}])"), clock);
    EXPECT_EQ(twice.problems(), (std::vector<std::string>{"usbHost.devices[1]: location 7 is listed twice"}));
}

TEST(SimulatedUSBHost, DescribesItsEnclosures)
{
    Support::ManualClock clock;
    // JSON has no hexadecimal numbers: 5964 is 0x174C. currentSetting is the alternate setting in
    // use, counted from 0, so 1 selects "uas" with protocol 0x62.
    SimulatedUSBHost host(machineWith(R"([{"locationID": 7, "idVendor": 5964, "idProduct": 4435,
                                           "settings": ["bulkOnly", "uas"], "currentSetting": 1}])"),
                          clock);
    const auto facts = host.describe(7);
    ASSERT_TRUE(facts.ok());
    EXPECT_EQ(facts->vendorID, 5964);
    EXPECT_EQ(facts->interfaces, (std::vector<USBDeviceFacts::Interface>{{0, 8, 0x62, "uas"}}));
    const auto configuration = USBConfigurationDescriptor::parse(facts->configuration);
    ASSERT_TRUE(configuration.ok()) << configuration.error();
    // The configuration lists both alternate settings, whereas the facts above name just the
    // active one.
    EXPECT_EQ(configuration->interfaces.size(), 2u);
    EXPECT_FALSE(host.describe(8).ok());
    EXPECT_FALSE(host.open(8, {}).ok());
}

TEST(SimulatedSATADrive, AnswersAsABridgeToASATADrive)
{
    SimulatedSMARTClients::Drive pages;
    // Two bytes are enough: the drive must fill the page up to the 512 bytes of a sector.
    pages.identify = Bytes{0x40, 0x00};
    // The pages hold no thresholds, which the request for them below relies on.
    pages.data = Bytes{0x10, 0x00, 0x05};
    SimulatedSMARTClients clients(std::map<std::string, SimulatedSMARTClients::Drive>{{"disk6", pages}});
    auto ata = clients.findNode("disk6", SMARTProtocol::ata)->openATA();
    ASSERT_TRUE(ata.ok());
    Support::ManualClock clock;
    SimulatedDisk disk;
    disk.totalBlocks = 16;
    disk.readMilliseconds = 0;
    SimulatedSATADrive::Identity identity;
    identity.vendor = "JMicron";
    identity.product = "Tech";
    // Makes the bridge reject the 12-byte pass-through command while the 16-byte one works.
    identity.takesPassThrough12 = false;
    SimulatedSATADrive drive(identity, std::move(ata).value(), std::make_unique<SimulatedBlockDevice>(disk, clock));

    const auto inquiry = drive.execute(Bytes{0x12, 0, 0, 0, 36, 0}, 36, 4);
    EXPECT_EQ(inquiry.status, SimulatedSATADrive::good);
    ASSERT_EQ(inquiry.data.size(), 36u);
    // The vendor field is 8 bytes from offset 8, padded with spaces, and the product starts at 16;
    // the padding after "JMicron" is the blank seen here.
    EXPECT_EQ(std::string(inquiry.data.begin() + 8, inquiry.data.begin() + 20), "JMicron Tech");
    EXPECT_EQ(drive.execute(Bytes{0x12, 0, 0, 0, 5, 0}, 36, 4).data.size(), 5u); // the allocation length holds

    // ATA PASS-THROUGH (16): byte 1 asks for a PIO read, byte 2 says that the length is the sector
    // count in blocks, byte 6 is that count and byte 14 the ATA command, 0xEC for IDENTIFY DEVICE.
    const Bytes identify16{0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xEC, 0};
    const auto identified = drive.execute(identify16, 512, 4);
    ASSERT_EQ(identified.status, SimulatedSATADrive::good);
    EXPECT_EQ(identified.data.size(), 512u);
    EXPECT_EQ(identified.data[0], 0x40);
    // SMART READ DATA: the feature 0xD0 is in byte 4, and the 0x4F and 0xC2 that SMART commands
    // require are in bytes 10 and 12.
    const Bytes smartData16{0x85, 0x08, 0x0E, 0, 0xD0, 0, 1, 0, 0, 0, 0x4F, 0, 0xC2, 0, 0xB0, 0};
    EXPECT_EQ(drive.execute(smartData16, 512, 4).data[2], 0x05);
    const Bytes thresholds16{0x85, 0x08, 0x0E, 0, 0xD1, 0, 1, 0, 0, 0, 0x4F, 0, 0xC2, 0, 0xB0, 0};
    EXPECT_EQ(drive.execute(thresholds16, 512, 4).status, SimulatedSATADrive::checkCondition); // no such page

    // The 12-byte form packs the same request more tightly: the sector count is in byte 4 and the
    // ATA command in byte 9.
    const Bytes identify12{0xA1, 0x08, 0x0E, 0, 1, 0, 0, 0, 0, 0xEC, 0, 0};
    EXPECT_EQ(drive.execute(identify12, 512, 4).status, SimulatedSATADrive::checkCondition);
    // REQUEST SENSE tells why: ILLEGAL REQUEST, invalid command operation code.
    const auto sense = drive.execute(Bytes{0x03, 0, 0, 0, 18, 0}, 18, 4);
    ASSERT_EQ(sense.data.size(), 18u);
    // In fixed-format sense data the low half of byte 2 is the sense key and byte 12 the
    // additional sense code.
    EXPECT_EQ(sense.data[2], 0x05);
    EXPECT_EQ(sense.data[12], 0x20);

    // READ (10) with the block address in bytes 2 to 5 and the count in bytes 7 and 8: two blocks
    // from block 3.
    const auto read = drive.execute(Bytes{0x28, 0, 0, 0, 0, 3, 0, 0, 2, 0}, 1024, 4);
    ASSERT_EQ(read.status, SimulatedSATADrive::good);
    EXPECT_EQ(read.bytes().size(), 1024u);
    // Byte 600 lies in the second block read, block 4, and the simulated disk has the block's
    // number there.
    EXPECT_EQ(read.bytes()[600], 4);
    // Blocks 15 and 16 are asked for, but the disk's 16 blocks end at 15.
    EXPECT_EQ(drive.execute(Bytes{0x28, 0, 0, 0, 0, 15, 0, 0, 2, 0}, 1024, 4).status, SimulatedSATADrive::checkCondition);
    // WRITE (10) is refused; the TEST UNIT READY after it shows that a failed command does not
    // block the next.
    EXPECT_EQ(drive.execute(Bytes{0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0, 4).status, SimulatedSATADrive::checkCondition);
    EXPECT_EQ(drive.execute(Bytes{0x00, 0, 0, 0, 0, 0}, 0, 4).status, SimulatedSATADrive::good);
    EXPECT_EQ(drive.execute(Bytes{0x28, 0}, 512, 4).status, SimulatedSATADrive::checkCondition); // cut short
}
