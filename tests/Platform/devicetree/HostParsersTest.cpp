/*
 * Feeds literal text and bytes to the small parsers that read kernel, udev and SCSI data, and
 * checks both what they accept and what they turn away. Bad input never raises an error here: a
 * table parser skips the line, a single value comes back as an empty optional, and device text is
 * repaired. Only the file reading test touches the disk; the others are plain calls with no shared
 * state.
 */
#include "Platform/devicetree/DeviceText.h"
#include "Platform/devicetree/MountTable.h"
#include "Platform/devicetree/ScsiVpdPages.h"
#include "Platform/devicetree/SwapTable.h"
#include "Platform/devicetree/SysfsValues.h"
#include "Platform/devicetree/UdevProperties.h"
#include "Platform/devicetree/UsbLocation.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(DeviceText, MadePlainAndSafe)
{
    // Tabs and line breaks inside the text become spaces, the ends are trimmed, and other control
    // characters vanish. Each byte that is not part of valid UTF-8 becomes one replacement
    // character (EF BF BD), so the three bytes of a surrogate give three. The nul case passes its
    // length because a plain literal would end at the nul, and "\x85" is split from "b" because
    // the escape would otherwise take in the b.
    const std::pair<std::string, std::string> cases[] = {
        {"  Samsung SSD 870  \n", "Samsung SSD 870"},
        {"Line\nbreak\ttab", "Line break tab"},
        {std::string("nul\0byte", 8), "nulbyte"},
        {"bell\x07", "bell"},
        {"\xff\xfeok", "\xEF\xBF\xBD\xEF\xBF\xBDok"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xC3", "\xEF\xBF\xBD"},               // cut short
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
        {"a\xC2\x85" "b", "ab"},                // a C1 control
        {"", ""},
    };
    for (const auto& [raw, plain] : cases) EXPECT_EQ(plainDeviceText(raw), plain) << raw;
}

TEST(DeviceText, Escapes)
{
    EXPECT_EQ(decodeUdevEscapes("My\\x20Disk\\x2fA"), "My Disk/A");
    // An escape needs two hexadecimal digits after the x. Anything else stays as written, so no
    // part of the name is lost.
    EXPECT_EQ(decodeUdevEscapes("bad\\xZZ and \\x2"), "bad\\xZZ and \\x2");
    EXPECT_EQ(decodeOctalEscapes("/mnt/odd\\040dir\\134x"), "/mnt/odd dir\\x");
    // Octal escapes need exactly three digits from 0 to 7: 9 is no octal digit, and \04 is one
    // short.
    EXPECT_EQ(decodeOctalEscapes("\\999 and \\04"), "\\999 and \\04");
}

TEST(MountTable, ReadsMountinfo)
{
    // The number of fields before the lone "-" varies (none, one or two here), so the file system
    // and source must be found from the separator, not by a fixed position. Four lines are turned
    // away: the malformed one, the device number x:1, the relative mount point and the one without
    // a separator.
    const auto table = MountTable::parse(
        "22 1 253:1 / / rw,relatime shared:1 - ext4 /dev/mapper/vg-root rw\n"
        "30 22 8:33 / /media/alex/My\\040Photos rw,nosuid master:3 propagate_from:2 - exfat /dev/sdc1 rw\n"
        "31 22 0:45 /sub /mnt/bind rw - btrfs /dev/sde rw\n"
        "bad line\n"
        "32 22 x:1 / /nope rw - ext4 /dev/x rw\n"
        "33 22 8:1 / relative rw - ext4 /dev/sda1 rw\n"
        "34 22 8:2 / /no-separator rw ext4 /dev/sda2 rw\n"
        "35 22 8:17 / /mnt rw - vfat /dev/sdb1 rw");
    ASSERT_EQ(table.mounts().size(), 4u);
    EXPECT_EQ(table.mounts()[0].mountPoint, "/");
    EXPECT_EQ(table.mounts()[0].source, "/dev/mapper/vg-root");
    EXPECT_EQ(table.mounts()[1].major, 8u);
    EXPECT_EQ(table.mounts()[1].minor, 33u);
    EXPECT_EQ(table.mounts()[1].mountPoint, "/media/alex/My Photos");
    EXPECT_EQ(table.mounts()[1].fileSystem, "exfat");
    EXPECT_EQ(table.mounts()[2].root, "/sub");
    EXPECT_EQ(table.mounts()[3].mountPoint, "/mnt") << "a line without a final newline";

    EXPECT_EQ(table.holding("/media/alex/My Photos/2024")->source, "/dev/sdc1");
    // A mount point must match whole path components. "My Photos2" merely starts with the same
    // letters, so it falls back to "/".
    EXPECT_EQ(table.holding("/media/alex/My Photos2")->source, "/dev/mapper/vg-root");
    // Both /mnt/bind and /mnt hold this path, and /mnt comes later in the table: the longer mount
    // point wins, not the last one.
    EXPECT_EQ(table.holding("/mnt/bind/x")->source, "/dev/sde");
    EXPECT_EQ(MountTable::parse("").holding("/"), nullptr);
}

TEST(SwapTable, ReadsProcSwaps)
{
    // Columns are split by any run of spaces and tabs. The heading is not an area, and lines with
    // too few columns are skipped.
    const auto table = SwapTable::parse("Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
                                        "/dev/dm-2                               partition\t8388604\t\t0\t\t-2\n"
                                        "/swap\\040file file 1048576 0 -3\n"
                                        "nonsense\n"
                                        "/dev/sdz\n");
    ASSERT_EQ(table.areas().size(), 2u);
    EXPECT_EQ(table.areas()[0].path, "/dev/dm-2");
    EXPECT_TRUE(table.areas()[0].isPartition);
    EXPECT_EQ(table.areas()[1].path, "/swap file");
    EXPECT_FALSE(table.areas()[1].isPartition);
    EXPECT_TRUE(SwapTable::parse("").areas().empty());
}

TEST(UdevProperties, ReadsDatabaseRecords)
{
    // Only "E:" lines with an equals sign are properties. The link on the "S:" line and the tag on
    // the "G:" line must not turn up as values.
    const auto record = UdevProperties::parse("S:disk/by-label/My\\x20Disk\nE:ID_FS_TYPE=ext4\nE:ID_FS_LABEL=My_Disk\n"
                                              "E:ID_FS_LABEL_ENC=My\\x20Disk\nE:EMPTY=\nE:=novalue\nG:systemd\nE:BROKEN");
    EXPECT_EQ(record.value("ID_FS_TYPE"), "ext4");
    // The encoded label wins, since the plain one has lost its space to an underscore. The plain
    // label is used when there is no encoded one.
    EXPECT_EQ(record.label(), "My Disk");
    // A property set to nothing is present and empty, which differs from one that is missing.
    EXPECT_EQ(record.value("EMPTY"), "");
    EXPECT_FALSE(record.value("BROKEN").has_value());
    EXPECT_FALSE(record.value("disk/by-label/My\\x20Disk").has_value());
    EXPECT_EQ(UdevProperties::parse("E:ID_FS_LABEL=plain").label(), "plain");
    EXPECT_FALSE(UdevProperties::parse("").label().has_value());
}

TEST(ScsiVpdPages, MediumRotation)
{
    using Rotation = ScsiVpdPages::MediumRotation;
    // Builds a page with its code in byte 1, the remaining length in byte 3 (0x3C is 60, or 64
    // less the 4-byte header) and the rate in bytes 4 and 5, high byte first: 7200 is 0x1C20,
    // stored as 1C 20. The length checks let it build pages that are cut short.
    const auto page = [](std::uint8_t code, std::uint16_t rate, std::size_t length = 64) {
        std::string bytes(length, '\0');
        if (length > 1) bytes[1] = static_cast<char>(code);
        if (length > 3) bytes[3] = 0x3C;
        if (length > 5) {
            bytes[4] = static_cast<char>(rate >> 8);
            bytes[5] = static_cast<char>(rate & 0xFF);
        }
        return bytes;
    };
    EXPECT_EQ(ScsiVpdPages::mediumRotation(page(0xB1, 1)), Rotation::solidState);
    EXPECT_EQ(ScsiVpdPages::mediumRotation(page(0xB1, 7200)), Rotation::rotating);
    EXPECT_EQ(ScsiVpdPages::mediumRotation(page(0xB1, 0)), Rotation::notReported);
    EXPECT_EQ(ScsiVpdPages::mediumRotation(page(0xB1, 0x0200)), Rotation::notReported) << "reserved";
    EXPECT_EQ(ScsiVpdPages::mediumRotation(page(0xB1, 0xFFFF)), Rotation::notReported) << "reserved";
    EXPECT_EQ(ScsiVpdPages::mediumRotation(page(0xB0, 1)), Rotation::notReported) << "another page";
    // Five bytes end just before the low byte of the rate, so half a number must not be read as a
    // whole one.
    EXPECT_EQ(ScsiVpdPages::mediumRotation(page(0xB1, 1, 5)), Rotation::notReported) << "cut short";
    EXPECT_EQ(ScsiVpdPages::mediumRotation(""), Rotation::notReported);
}

TEST(ScsiVpdPages, ATAModel)
{
    // Builds a 60-byte header followed by 512 bytes of identify data. The model fills words 27 to
    // 46 with the two letters of each word swapped: for "Sa", the S goes to byte 55 and the a to
    // byte 54.
    const auto page = [](const std::string& model, bool signed_ = true) {
        std::string identify(512, '\0');
        const std::string padded = (model + std::string(40, ' ')).substr(0, 40);
        for (std::size_t i = 0; i < 20; ++i) {
            identify[(27 + i) * 2 + 1] = padded[2 * i];
            identify[(27 + i) * 2] = padded[2 * i + 1];
        }
        if (signed_) {
            identify[510] = static_cast<char>(0xA5);
            unsigned sum = 0;
            // The signature must be written first because the sum includes it. The last byte
            // brings the total of all 512 to a multiple of 256: a sum ending in 0x30 needs 0xD0.
            // The final mask turns 256 into 0 when the sum already fits.
            for (std::size_t i = 0; i < 511; ++i) sum += static_cast<std::uint8_t>(identify[i]);
            identify[511] = static_cast<char>((256 - (sum & 0xFF)) & 0xFF);
        }
        std::string bytes(60, '\0');
        bytes[1] = static_cast<char>(0x89);
        return bytes + identify;
    };
    EXPECT_EQ(ScsiVpdPages::ataModel(page("Samsung SSD 870 EVO 1TB")), "Samsung SSD 870 EVO 1TB");
    EXPECT_EQ(ScsiVpdPages::ataModel(page("WDC WD40EFRX-68N32N0", false)), "WDC WD40EFRX-68N32N0") << "no signature, no check";
    auto damaged = page("Samsung SSD 870 EVO 1TB");
    // Byte 100 is byte 40 of the identify data, ahead of the model at 54 to 93. The model is
    // intact, so only the checksum can reject the page.
    damaged[100] = static_cast<char>(damaged[100] ^ 0x55);
    EXPECT_FALSE(ScsiVpdPages::ataModel(damaged).has_value()) << "checksum fails";
    EXPECT_FALSE(ScsiVpdPages::ataModel(page("")).has_value()) << "blank";
    // A control character makes the whole model invalid; it is not dropped as in plainDeviceText.
    // The page is unsigned, so the checksum plays no part.
    EXPECT_FALSE(ScsiVpdPages::ataModel(page("Bad\x01Model", false)).has_value());
    // The model ends at byte 153 and is complete within these 200 bytes; the page is refused for
    // its length.
    EXPECT_FALSE(ScsiVpdPages::ataModel(page("Short").substr(0, 200)).has_value());
    auto foreign = page("Model");
    // The checksum does not cover the header, so the page code is the only thing wrong.
    foreign[1] = static_cast<char>(0x83);
    EXPECT_FALSE(ScsiVpdPages::ataModel(foreign).has_value());
}

TEST(SysfsValues, Numbers)
{
    EXPECT_EQ(SysfsValues::decimal("512\n"), 512u);
    EXPECT_EQ(SysfsValues::decimal(" 0 "), 0u);
    // 18446744073709551616 is 2 to the power 64, one more than 64 bits hold, and must be refused,
    // not wrapped to 0.
    for (const char* bad : {"", "-1", "12x34", "1.5", "18446744073709551616", "0x10"}) {
        EXPECT_FALSE(SysfsValues::decimal(bad).has_value()) << bad;
    }
    EXPECT_EQ(SysfsValues::hexadecimal("174c\n"), 0x174Cu);
    EXPECT_EQ(SysfsValues::hexadecimal("0x1AF4"), 0x1AF4u);
    // Seventeen hexadecimal digits need 68 bits, and a bare "0x" has no digits at all.
    for (const char* bad : {"", "0x", "xyz", "12345678901234567"}) EXPECT_FALSE(SysfsValues::hexadecimal(bad).has_value()) << bad;
}

TEST(SysfsValues, LinkSpeeds)
{
    // The unit is required and the number must match a generation exactly: "8 GT/s" and "8.0 GT/s"
    // both give 3, while 2.55 is not taken for 2.5.
    const std::pair<const char*, std::optional<int>> pcie[] = {
        {"2.5 GT/s PCIe", 1}, {"5.0 GT/s PCIe", 2}, {"8.0 GT/s PCIe\n", 3}, {"16.0 GT/s PCIe", 4}, {"32.0 GT/s PCIe", 5},
        {"64.0 GT/s PCIe", 6}, {"8 GT/s", 3}, {"2.5 GT/s", 1}, {"Unknown speed", std::nullopt}, {"8.0", std::nullopt},
        {"2.55 GT/s", std::nullopt}, {"12.0 GT/s", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, code] : pcie) EXPECT_EQ(SysfsValues::pcieSpeedCode(text), code) << text;

    // The text is in megabits per second without a unit, so "1.5" gives 1,500,000. Here a unit
    // makes the value invalid, unlike in the PCIe speeds.
    const std::pair<const char*, std::optional<std::int64_t>> usb[] = {
        {"480", 480'000'000}, {"5000\n", 5'000'000'000}, {"1.5", 1'500'000}, {"12", 12'000'000}, {"20000", 20'000'000'000},
        {"", std::nullopt}, {"fast", std::nullopt}, {"1.", std::nullopt}, {"480 Mb/s", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, bits] : usb) EXPECT_EQ(SysfsValues::usbBitsPerSecond(text), bits) << text;
}

TEST(SysfsValues, Files)
{
    TestSupport::TemporaryFolder folder;
    TestSupport::writeFile(folder / "size", "2048\n");
    TestSupport::writeFile(folder / "big", std::string(5000, 'x'));
    std::filesystem::create_directory(folder / "folder");
    EXPECT_EQ(SysfsValues::readText(folder / "size"), "2048");
    EXPECT_FALSE(SysfsValues::readFile(folder / "big").has_value()) << "larger than the limit";
    // The same file is read once the caller raises the limit, so size alone caused the refusal
    // above.
    EXPECT_EQ(SysfsValues::readFile(folder / "big", 8192)->size(), 5000u);
    EXPECT_FALSE(SysfsValues::readFile(folder / "folder").has_value());
    EXPECT_FALSE(SysfsValues::readFile(folder / "missing").has_value());
    // Names come back sorted, not in the order of creation, and folders are listed along with
    // files.
    EXPECT_EQ(SysfsValues::folderNames(folder.path()), (std::vector<std::string>{"big", "folder", "size"}));
    EXPECT_TRUE(SysfsValues::folderNames(folder / "missing").empty());
}

TEST(UsbLocation, FromDeviceNames)
{
    // An empty id means the name is not that of a device. An id of 0 means it is one, but its
    // position cannot be expressed.
    struct Case {
        const char* name;
        std::optional<std::int64_t> id;
    };
    // The bus takes the top 16 bits and up to six ports one byte each, so port 10 in "3-10"
    // becomes 0A. A seventh port, bus 256 or port 0 gives 0. Root hubs such as "usb2" and
    // interfaces such as "2-1:1.0" are not device names.
    const Case cases[] = {
        {"2-1.4.3", 0x0002'0104'0300'0000}, {"1-1", 0x0001'0100'0000'0000}, {"3-10", 0x0003'0A00'0000'0000},
        {"255-255", 0x00FF'FF00'0000'0000}, {"1-1.2.3.4.5.6", 0x0001'0102'0304'0506},
        {"1-1.2.3.4.5.6.7", 0},             {"256-1", 0}, {"1-0", 0},
        {"usb2", std::nullopt},             {"2-1:1.0", std::nullopt}, {"2-", std::nullopt},
        {"-1", std::nullopt},               {"2-1..3", std::nullopt}, {"a-1", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto location = UsbLocation::fromDeviceName(c.name);
        EXPECT_EQ(location.has_value(), c.id.has_value()) << c.name;
        // Both sides are checked before they are read, so a mismatch is reported above and the
        // loop goes on to the next name.
        if (location && c.id) {
            EXPECT_EQ(location->locationID(), *c.id) << c.name;
        }
    }
}
