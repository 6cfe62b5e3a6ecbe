/*
 * Tests the layer that finds a disk and hands out its SMART client, along with the helpers around
 * it: error codes, hex pages and block counters. HostDiskNode is checked first on names alone and
 * then against a made-up sysfs tree in a temporary folder, so no real disk is needed. The
 * simulated clients are built from a machine description in JSON, where a faulty entry must be
 * reported and its disk dropped. Most tests run a table of inputs, with nullopt standing for a
 * refused input or an absent value.
 */
#include "Platform/smart/BlockStatistics.h"
#include "Platform/smart/HexPage.h"
#include "Platform/smart/HostDiskNode.h"
#include "Platform/smart/HostSMARTClients.h"
#include "Platform/smart/IOReturn.h"
#include "Platform/smart/SimulatedSMARTClients.h"
#include "Support/Logger.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace Platform;
using namespace Platform::IOReturnCode;

TEST(IOReturn, FromErrnoAndText)
{
    // The errno values for a missing node and a missing device share one code, as do the two for
    // lacking rights. EMFILE stands for the numbers without a mapping of their own and falls back
    // to the general error.
    const std::pair<int, IOReturn> cases[] = {{0, success},        {EACCES, notPrivileged}, {EPERM, notPrivileged},
                                              {ENOENT, noDevice},  {ENXIO, noDevice},       {ENOTTY, unsupported},
                                              {EINVAL, unsupported}, {EBUSY, busy},         {ETIMEDOUT, timeout},
                                              {EIO, ioError},      {EMFILE, error}};
    for (const auto& [number, code] : cases) EXPECT_EQ(ioReturnFromErrno(number), code) << number;
    EXPECT_TRUE(ioReturnNeedsPermission(notPrivileged));
    // The two names are easy to confuse: notPrivileged is what EACCES and EPERM become and calls
    // for more rights, while notPermitted does not.
    EXPECT_FALSE(ioReturnNeedsPermission(notPermitted));
    EXPECT_EQ(ioReturnText(notPrivileged), "0xE00002C1");
    EXPECT_EQ(ioReturnText(success), "0x00000000");
}

TEST(HostDiskNode, NamesAndPaths)
{
    struct Case {
        const char* name;
        SMARTProtocol protocol;
        std::optional<std::string> device;
    };
    // The name must fit the protocol as well as the pattern: nvme0n1 is refused as an ATA disk and
    // sda as an NVMe one. Since the name becomes part of a path, slashes, dots, spaces and
    // capitals are refused rather than cleaned up.
    const Case cases[] = {
        {"sda", SMARTProtocol::ata, "/dev/sda"},
        {"sdab", SMARTProtocol::ata, "/dev/sdab"},
        {"sda1", SMARTProtocol::ata, std::nullopt},        // a partition
        {"sd", SMARTProtocol::ata, std::nullopt},
        {"nvme0n1", SMARTProtocol::ata, std::nullopt},
        {"nvme0n1", SMARTProtocol::nvme, "/dev/nvme0n1"},
        {"nvme12n3", SMARTProtocol::nvme, "/dev/nvme12n3"},
        {"nvme0n1p2", SMARTProtocol::nvme, std::nullopt},  // a partition
        {"nvme0c0n1", SMARTProtocol::nvme, std::nullopt},  // a multipath path, not the disk
        {"nvme0", SMARTProtocol::nvme, std::nullopt},
        {"sda", SMARTProtocol::nvme, std::nullopt},
        {"../sda", SMARTProtocol::ata, std::nullopt},
        {"sda/../../etc", SMARTProtocol::ata, std::nullopt},
        {"SDA", SMARTProtocol::ata, std::nullopt},
        {"", SMARTProtocol::ata, std::nullopt},
        {"sd a", SMARTProtocol::ata, std::nullopt},
        {"disk4", SMARTProtocol::ata, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto node = HostDiskNode::forDisk(c.name, c.protocol);
        EXPECT_EQ(node.has_value(), c.device.has_value()) << c.name;
        // A mismatch between the two has already been reported above; this only keeps an empty
        // optional from being read.
        if (node && c.device) {
            EXPECT_EQ(node->devicePath, *c.device) << c.name;
            EXPECT_EQ(node->sysfsPath, std::string("/sys/block/") + c.name);
        }
    }
    // What counts is a path component made of "ata" and a number, here ata3. Neither "atastuff"
    // nor a bare "ata" is a port.
    EXPECT_TRUE(HostDiskNode::isOnATAPort("/sys/devices/pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block/sdb"));
    EXPECT_FALSE(HostDiskNode::isOnATAPort("/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host4/target4:0:0/4:0:0:0/block/sdc"));
    EXPECT_FALSE(HostDiskNode::isOnATAPort("/sys/devices/virtual/block/atastuff/ata"));
    EXPECT_FALSE(HostDiskNode::isOnATAPort(""));
}

TEST(HostDiskNode, LocatesAttachedWholeDisks)
{
    TestSupport::TemporaryFolder sys;
    const std::string sata = "pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block";
    TestSupport::addSysBlockDisk(sys.path(), sata, "sdb", "8:16");
    // The extra "partition" file is what marks sde as a partition, although its name looks like
    // that of a whole disk.
    TestSupport::writeFile(TestSupport::addSysBlockDisk(sys.path(), sata, "sde", "8:64") / "partition", "1\n");
    TestSupport::addSysBlockDisk(sys.path(), sata, "sdd", "");
    // USB disks: what reaches the drive is the driver bound to the disk's USB
    // interface, a link in the interface's folder.
    const auto usbDisk = [&](const std::string& ports, const char* name, const char* number, const char* driver) {
        // For ports "2-3.1" this gives usb2/2-3.1/2-3.1:1.0, the device folder followed by its
        // interface folder.
        const std::string interface = "pci0000:00/0000:00:14.0/usb2/" + ports + "/" + ports + ":1.0";
        TestSupport::addSysBlockDisk(sys.path(), interface + "/host4/target4:0:0/4:0:0:0/block", name, number);
        if (!driver) return;
        const auto drivers = sys.path() / "bus/usb/drivers" / driver;
        std::filesystem::create_directories(drivers);
        // The link can be made only after the disk has been added, since that creates the
        // interface folder it goes into. Its target ends in the driver's name.
        std::filesystem::create_symlink(drivers, sys.path() / "devices" / interface / "driver");
    };
    usbDisk("2-1", "sdc", "8:32", nullptr);
    usbDisk("2-2", "sdf", "8:80", "uas");
    usbDisk("2-3.1", "sdg", "8:96", "usb-storage");
    usbDisk("2-4", "sdh", "8:112", "usbfs"); // taken from the kernel by a program, through libusb
    TestSupport::addSysBlockDisk(sys.path(), "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0", "nvme0n1", "259:0");
    const auto dev = sys.path() / "dev";

    struct Case {
        const char* name;
        SMARTProtocol protocol;
        IOReturn status;
        std::optional<HostDiskNode::DeviceNumber> number;
    };
    // The two errors mean different things. noDevice says that no such whole disk is attached
    // under this protocol; unsupported says that the disk is there but no driver in use can carry
    // the commands.
    const Case cases[] = {
        {"sdb", SMARTProtocol::ata, success, HostDiskNode::DeviceNumber{8, 16}},
        {"nvme0n1", SMARTProtocol::nvme, success, HostDiskNode::DeviceNumber{259, 0}},
        {"sdc", SMARTProtocol::ata, unsupported, std::nullopt},  // a USB interface bound to no driver
        {"sdf", SMARTProtocol::ata, success, HostDiskNode::DeviceNumber{8, 80}},  // uas: its bridge translates
        {"sdg", SMARTProtocol::ata, success, HostDiskNode::DeviceNumber{8, 96}},  // usb-storage likewise
        {"sdh", SMARTProtocol::ata, unsupported, std::nullopt},  // the kernel's storage drivers let go of it
        {"sdz", SMARTProtocol::ata, noDevice, std::nullopt},     // not attached
        {"sdb1", SMARTProtocol::ata, noDevice, std::nullopt},    // a partition's name
        {"sde", SMARTProtocol::ata, noDevice, std::nullopt},     // a partition listed where disks are
        {"sdd", SMARTProtocol::ata, noDevice, std::nullopt},     // no device number to check the node against
        {"nvme0n1", SMARTProtocol::ata, noDevice, std::nullopt}, // the other protocol's disk
        {"sdb", SMARTProtocol::nvme, noDevice, std::nullopt},
        {"../sdb", SMARTProtocol::ata, noDevice, std::nullopt},
        {"sdb/..", SMARTProtocol::ata, noDevice, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto node = HostDiskNode::locate(c.name, c.protocol, sys.path() / "block", dev);
        // Folds success into the status, so that one column of the table covers both outcomes.
        EXPECT_EQ(node.ok() ? success : node.error(), c.status) << c.name;
        if (!node.ok()) continue;
        EXPECT_EQ(node->deviceNumber, c.number) << c.name;
        EXPECT_EQ(node->devicePath, (dev / c.name).string());
    }
    // An absent road marks the NVMe disk, and the loop picks the protocol from that.
    const std::pair<const char*, std::optional<HostDiskNode::ATARoad>> roads[] = {
        {"sdb", HostDiskNode::ATARoad::libata}, {"sdf", HostDiskNode::ATARoad::uas},
        {"sdg", HostDiskNode::ATARoad::usbStorage}, {"nvme0n1", std::nullopt}};
    for (const auto& [name, road] : roads) {
        const auto protocol = road ? SMARTProtocol::ata : SMARTProtocol::nvme;
        const auto node = HostDiskNode::locate(name, protocol, sys.path() / "block", dev);
        ASSERT_TRUE(node.ok()) << name;
        EXPECT_EQ(node->ataRoad, road) << name;
    }

    // One trailing newline is accepted, as sysfs files end in one. Both numbers must be present,
    // with a single colon between them.
    const std::pair<const char*, std::optional<HostDiskNode::DeviceNumber>> numbers[] = {
        {"8:0\n", HostDiskNode::DeviceNumber{8, 0}}, {"259:12", HostDiskNode::DeviceNumber{259, 12}},
        {"8:", std::nullopt}, {":0", std::nullopt}, {"8:0:1", std::nullopt}, {"a:b", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, number] : numbers) EXPECT_EQ(HostDiskNode::parseDeviceNumber(text), number) << text;
}

TEST(HostSMARTClients, FindNothingUnderTests)
{
    // Stops here if the test run is not recognised, because the lookups below could otherwise
    // reach real disks of the machine. The names sda and nvme0n1 are common enough to exist on it.
    ASSERT_TRUE(underTests());
    const HostSMARTClients clients;
    for (const char* name : {"sda", "nvme0n1", "../x"}) {
        EXPECT_EQ(clients.findNode(name, SMARTProtocol::ata), nullptr);
        EXPECT_EQ(clients.findNode(name, SMARTProtocol::nvme), nullptr);
    }
}

TEST(SimulatedSMARTClients, FailuresAndProblems)
{
    struct Case {
        const char* json;
        std::optional<IOReturn> status;
    };
    // Three spellings stand for the same code: 0xE00002CA is 3758097098 unsigned, and 3758097098 -
    // 4294967296 = -536870198 as a signed 32-bit number. 4294967296 is 2^32, one more than 32 bits
    // hold, and is refused instead of being cut to 0.
    const Case cases[] = {
        {R"("timeout")", timeout},       {R"("notPrivileged")", notPrivileged}, {R"("0xE00002CA")", ioError},
        {R"("0xe00002ca")", ioError},    {"3758097098", ioError},               {"-536870198", ioError},
        {R"("0x")", std::nullopt},       {R"("0x1FFFFFFFF")", std::nullopt},    {R"("slow")", std::nullopt},
        {"4294967296", std::nullopt},    {"1.5", std::nullopt},                 {"true", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SimulatedSMARTClients::failureFromJson(nlohmann::json::parse(c.json)), c.status) << c.json;
    }

    // Disks 1 to 6 carry one mistake each, which gives the six problems counted below; disk7 is
    // valid. The mistake in disk5 is a failure of 0, the code for success.
    const auto machine = SimulatedMachine::parse(R"({"format":"pelloran-machine","version":1,"name":"bad","smart":{
        "disk1": {"protocol": "scsi"},
        "disk2": {"protocol": "ata", "data": "0g"},
        "disk3": {"protocol": "ata", "failures": {"readData": "sometimes"}},
        "disk4": {"protocol": "ata", "logs": {"x": "00"}},
        "disk5": {"protocol": "ata", "failures": {"readData": 0}},
        "disk6": {"protocol": "nvme", "log": "file:does-not-exist.hex"},
        "disk7": {"protocol": "ata", "data": "01 02", "failures": {"readThresholds": "busy"}}
    }})");
    ASSERT_TRUE(machine.ok());
    // Has to exist before the clients are built, so that it catches the problems logged while they
    // read the description.
    Support::ScopedMemoryLog log;
    const SimulatedSMARTClients clients(*machine.value());
    EXPECT_EQ(clients.problems().size(), 6u);
    EXPECT_TRUE(log.sink().contains("smart.disk1: unknown protocol \"scsi\""));
    // One mistake drops the whole disk, whichever protocol it is asked for, rather than leaving a
    // client with some pages missing.
    for (const char* disk : {"disk1", "disk2", "disk3", "disk4", "disk5", "disk6"}) {
        EXPECT_EQ(clients.findNode(disk, SMARTProtocol::ata), nullptr) << disk;
        EXPECT_EQ(clients.findNode(disk, SMARTProtocol::nvme), nullptr) << disk;
    }

    // A short page fills the rest of the buffer with zeros; a scripted failure answers as written.
    const auto node = clients.findNode("disk7", SMARTProtocol::ata);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->description(), "simulated disk7");
    EXPECT_EQ(node->openNVMe().error(), unsupported);
    auto client = node->openATA();
    ASSERT_TRUE(client.ok());
    std::array<std::uint8_t, 512> page;
    // A filler other than zero makes the padding visible: without it, page[2] would stay 0xEE
    // after the two bytes of data.
    page.fill(0xEE);
    EXPECT_EQ(client.value()->smartReadData(page), success);
    EXPECT_EQ(page[0], 0x01);
    EXPECT_EQ(page[1], 0x02);
    EXPECT_EQ(page[2], 0x00);
    // The description gives disk7 no thresholds page, yet the answer is busy and not unsupported:
    // the scripted failure comes before the look for a page.
    EXPECT_EQ(client.value()->smartReadDataThresholds(page), busy);
    std::uint32_t size = 0;
    EXPECT_EQ(client.value()->getATAIdentifyData(page, size), unsupported); // no IDENTIFY page
}

TEST(HexPage, Parsing)
{
    // Covers mixed case, digit pairs with no space between them, and comments that run to the end
    // of the line. The 12 inside the comment must not turn into a byte.
    EXPECT_EQ(HexPage::parse("00 ff\n# a comment 12\n  A0b1 # trailing").value(), (std::vector<std::uint8_t>{0x00, 0xFF, 0xA0, 0xB1}));
    EXPECT_EQ(HexPage::parse("").value(), std::vector<std::uint8_t>{});
    EXPECT_FALSE(HexPage::parse("0").ok());
    // The digits of a byte must stand together; two single digits are not joined across a space.
    EXPECT_FALSE(HexPage::parse("0 0").ok());
    EXPECT_FALSE(HexPage::parse("zz").ok());
    // Two digits make a byte, so this is exactly one byte over the limit. The digits themselves
    // are valid, which leaves the size as the only reason to refuse.
    EXPECT_FALSE(HexPage::parse(std::string(2 * (HexPage::maxBytes + 1), 'a')).ok());
    EXPECT_FALSE(HexPage::load(TestSupport::fixturePath("pages/none.hex")).ok());
}

TEST(BlockStatistics, HostStatFiles)
{
    // The third number is the count of sectors read and the seventh that of sectors written, each
    // multiplied by 512 to give bytes.
    const auto counters = HostBlockStatistics::parseStat(
        "  197410    54733 14036598   188640   120044    88390 11087504   305316        0   287092   541616        0        0        0        0    22563   47659\n");
    ASSERT_TRUE(counters);
    EXPECT_EQ(counters->bytesRead, 14036598ull * 512);
    EXPECT_EQ(counters->bytesWritten, 11087504ull * 512);
    for (const auto& unkept : {counters->readErrors, counters->writeErrors, counters->readRetries,
                               counters->writeRetries, counters->errors}) {
        EXPECT_EQ(unkept, std::nullopt) << "a count Linux does not keep is absent, not 0";
    }
    // Three numbers end before the seventh, so the line is refused as a whole instead of giving a
    // partial result.
    EXPECT_FALSE(HostBlockStatistics::parseStat("1 2 3"));
    EXPECT_FALSE(HostBlockStatistics::parseStat("1 2 x 4 5 6 7"));
    EXPECT_FALSE(HostBlockStatistics::parseStat(""));
    // Sector counts near 2^64 saturate instead of wrapping.
    EXPECT_EQ(HostBlockStatistics::parseStat("0 0 18446744073709551615 0 0 0 1")->bytesRead,
              std::numeric_limits<std::uint64_t>::max());
    // This is 2^64 itself. The value above, one less, still fits a 64-bit count and only its
    // product with 512 saturates.
    EXPECT_FALSE(HostBlockStatistics::parseStat("0 0 18446744073709551616 0 0 0 1")); // too large to be a count

    // A SCSI disk's error count (reads and writes together) comes from its
    // device's ioerr_cnt; a disk without one, or with a damaged one, has none.
    struct Case {
        const char* disk;
        std::optional<const char*> errorCount; // ioerr_cnt's text, when the file is there
        std::optional<std::uint64_t> errors;
    };
    // The text is hexadecimal: 0x1f is 31. A count of 0x0 is a known zero and must stay distinct
    // from the absent count of nvme0n1 and sdc.
    const Case cases[] = {
        {"nvme0n1", std::nullopt, std::nullopt},
        {"sda", "0x1f\n", 31},
        {"sdb", "0x0\n", 0},
        {"sdc", "many\n", std::nullopt},
    };
    TestSupport::TemporaryFolder folder;
    for (const auto& c : cases) {
        std::filesystem::create_directories(folder / c.disk / "device");
        // Eight sectors read and sixteen written, which gives the 8 * 512 = 4096 and 16 * 512 =
        // 8192 bytes expected below.
        TestSupport::writeFile(folder / c.disk / "stat", "1 0 8 0 2 0 16 0 0 0 0");
        if (c.errorCount) TestSupport::writeFile(folder / c.disk / "device" / "ioerr_cnt", *c.errorCount);
    }
    const HostBlockStatistics statistics(folder.path().string());
    for (const auto& c : cases) {
        // Compared as a whole, so counters left unset here, such as the retries, must be absent
        // from the result too.
        BlockCounters expected;
        expected.bytesRead = 4096;
        expected.bytesWritten = 8192;
        expected.errors = c.errors;
        EXPECT_EQ(statistics.counters(c.disk), expected) << c.disk;
    }
    // A disk without a folder has no counters at all, which differs from a set of zeros.
    EXPECT_EQ(statistics.counters("sdz"), std::nullopt);
    EXPECT_EQ(statistics.counters("../sda"), std::nullopt);
}
