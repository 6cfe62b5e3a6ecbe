/*
 * Checks the rows of general facts shown for a drive: which appear, in what order, and how their
 * values are worded. withGeneralRows gets the drive and the values read from it and leaves out the
 * rows that have none. DriveInsight::limited covers a drive whose health couldn't be read and
 * relies on reportedModel for its model. Number separators and words follow the current locale,
 * which some tests set for their own scope.
 */
#include "Pelloran/rules/model/DriveInsight.h"

#include "Pelloran/rules/model/KeptWords.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using DriveKit::Transport;

namespace {

// The mount point is empty unless a test gives one, so most volumes in the table of names are
// listed by name alone.
DriveKit::Volume namedVolume(std::optional<std::string> name, std::vector<std::string> roles = {},
                        std::optional<std::string> mountPoint = std::nullopt)
{
    return DriveKit::Volume{"disk4s1", std::move(name), std::move(mountPoint), std::string("apfs"), std::move(roles)};
}

DriveKit::Drive rowsDrive(Transport transport, std::string model = "Samsung PSSD T7")
{
    DriveKit::Drive d;
    d.bsdName = "disk4";
    d.model = std::move(model);
    d.sizeBytes = 2'000'398'934'016;
    d.transport = transport;
    return d;
}

// An empty optional means the row isn't there, which differs from a row with an empty value.
std::optional<std::string> rowValue(const std::vector<DriveSummaryField>& rows, const std::string& key)
{
    const auto* row = DriveSummaryField::first(key, rows);
    return row ? std::optional<std::string>(row->value) : std::nullopt;
}

// A row without a key is given a visible marker, so it takes up a place in the comparison instead
// of being skipped.
std::vector<std::string> rowKeys(const std::vector<DriveSummaryField>& rows)
{
    std::vector<std::string> keys;
    for (const auto& row : rows) keys.push_back(row.key.value_or("<no key>"));
    return keys;
}

DriveKit::USBInfo usbWith(std::int64_t vendor, std::int64_t product)
{
    DriveKit::USBInfo usb;
    usb.vendorID = vendor;
    usb.productID = product;
    return usb;
}

} // namespace

TEST(GeneralRows, EveryRowInOrderWithTitlesAndKeys)
{
    // The expected texts hold English words and comma grouping, so the locale is fixed before any
    // row is made.
    TestSupport::ScopedLocale english("en_US");
    auto d = rowsDrive(Transport::usb);
    d.volumes = {namedVolume("Work", {}, "/Volumes/Work")};
    d.blockSize = 4096;
    // The first text is the link to the computer and the third the SATA link behind the bridge;
    // each makes a row of its own. Their plain spaces come out as no-break spaces, so number and
    // unit stay on one line.
    const DriveKit::TransferMode mode{"USB 10 Gb/s", std::nullopt, "SATA 6 Gb/s", std::nullopt, std::nullopt};
    const auto rows = DriveInsight::withGeneralRows(d, "Samsung PSSD T7", std::string("S5STNF0T"), std::string("1.0"),
                                                    36, 1'532, "SATA via USB", mode)
                          .general;
    const std::vector<DriveSummaryField> expected{
        {"Volumes", "Work", "", "Volumes"},
        {"Device", "/dev/disk4", "", "Device"},
        {"Model", "Samsung PSSD T7", "", "Model"},
        {"Serial", "S5STNF0T", "", "Serial"},
        {"Firmware", "1.0", "", "Firmware"},
        {"Capacity", "2\u00A0TB (2,000,398,934,016 bytes)", "", "Capacity"},
        {"Sector size", "4096 bytes", "", "Sector size"},
        {"Interface", "SATA via USB", "", "Interface"},
        {"Transfer mode", "USB\u00A010\u00A0Gb/s", "", "Transfer mode"},
        {"SATA transfer mode", "SATA\u00A06\u00A0Gb/s", "", "SATA transfer mode"},
        {"Power-on time", "36 hours (2 days)", "", "Power-on time"},
        {"Power cycles", "1,532", "", "Power cycles"},
    };
    EXPECT_EQ(rows, expected);
}

// An empty text counts the same as no value: model and serial are passed as "" and lose their rows
// just like the absent firmware. Volumes stays even for a drive without any, and the sector size
// is missing because the drive's block size was never set.
TEST(GeneralRows, AbsentOrEmptyValuesLeaveTheirRowsOut)
{
    auto d = rowsDrive(Transport::other);
    const auto rows = DriveInsight::withGeneralRows(d, "", std::string(""), std::nullopt, std::nullopt, std::nullopt,
                                                    "External", std::nullopt)
                          .general;
    EXPECT_EQ(rowKeys(rows), (std::vector<std::string>{"Volumes", "Device", "Capacity", "Interface"}));
    EXPECT_EQ(rowValue(rows, "Device"), "/dev/disk4");
    EXPECT_EQ(rowValue(rows, "Capacity"), "2\u00A0TB (2,000,398,934,016 bytes)");
}

TEST(GeneralRows, VolumesRowNamesThePersonsVolumes)
{
    struct Case {
        const char* name;
        std::vector<DriveKit::Volume> volumes;
        const char* value;
    };
    // A system volume is recognised by role or by name, and either is enough: "Macintosh HD -
    // Data" is dropped for its Preboot role, "Recovery" for its name without any role. The roles
    // System and Data don't hide a volume. Names must match exactly, so "recovery" and "VMs"
    // remain. An empty name is treated as none, which turns the partition at /boot into "boot". A
    // repeated name keeps its first place only.
    const Case cases[] = {
        {"no volumes", {}, "None mounted"},
        {"two named volumes in order", {namedVolume("Work"), namedVolume("Photos")}, "Work, Photos"},
        {"system volumes by role",
         {namedVolume("Macintosh HD - Data", {"Preboot"}), namedVolume("VM", {"VM"}), namedVolume("Update", {"Update"}),
          namedVolume("Hardware", {"Hardware"}), namedVolume("x", {"xART"}), namedVolume("p", {"Prelogin"}),
          namedVolume("i", {"Installer"}), namedVolume("e", {"Enterprise"}), namedVolume("r", {"Recovery"})},
         "None mounted"},
        {"a volume named Recovery without roles", {namedVolume("Recovery")}, "None mounted"},
        {"system names", {namedVolume("iSCPreboot"), namedVolume("xART"), namedVolume("Preboot"), namedVolume("Update")}, "None mounted"},
        {"unnamed and empty names", {namedVolume(std::nullopt), namedVolume("")}, "None mounted"},
        {"a user volume among system ones", {namedVolume("Recovery"), namedVolume("Data volume", {"Data"}), namedVolume(std::nullopt)},
         "Data volume"},
        {"names compare exactly", {namedVolume("recovery"), namedVolume("VMs")}, "recovery, VMs"},
        // A file system without a label is named all the same, as the
        // overview names it: by the last part of its mount point, and "/" by
        // the name file managers give the root file system.
        {"a whole disk's file system holding /", {DriveKit::Volume{"vda", std::nullopt, std::string("/"), std::string("ext4"), {}}},
         "File System"},
        {"unlabelled partitions beside a labelled one",
         {DriveKit::Volume{"nvme0n1p1", std::nullopt, std::string("/boot/efi"), std::string("vfat"), {}},
          DriveKit::Volume{"nvme0n1p2", std::string(""), std::string("/boot"), std::string("ext4"), {}},
          DriveKit::Volume{"dm-1", std::string("root"), std::string("/"), std::string("ext4"), {}}},
         "efi, boot, root"},
        {"an unnamed volume on a Mac", {namedVolume(std::nullopt, {}, "/Volumes/Untitled 1")}, "Untitled 1"},
        {"volumes sharing a name, listed once",
         {namedVolume("Macintosh HD", {"System"}), namedVolume("Macintosh HD", {"System"}), namedVolume("Macintosh HD - Data", {"Data"})},
         "Macintosh HD, Macintosh HD - Data"},
    };
    for (const auto& c : cases) {
        auto d = rowsDrive(Transport::usb);
        d.volumes = c.volumes;
        const auto rows = DriveInsight::withGeneralRows(d, "m", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                        "USB", std::nullopt)
                              .general;
        EXPECT_EQ(rowValue(rows, "Volumes"), c.value) << c.name;
    }
}

// Capacity gives a rounded size in decimal units with the exact count beside it, so 65,536 bytes
// is 66 KB (65.536 rounded) and not 64. A sector size is written without grouping or units, even
// when it is large.
TEST(GeneralRows, ValueTexts)
{
    struct SizeCase {
        std::int64_t bytes;
        const char* capacity;
        const char* sector;
    };
    const SizeCase sizes[] = {
        {0, "0\u00A0bytes (0 bytes)", "0 bytes"},
        {512, "512\u00A0bytes (512 bytes)", "512 bytes"},
        {4096, "4\u00A0KB (4,096 bytes)", "4096 bytes"},
        {65'536, "66\u00A0KB (65,536 bytes)", "65536 bytes"},
        {4'000'787'030'016, "4\u00A0TB (4,000,787,030,016 bytes)", "4000787030016 bytes"},
    };
    for (const auto& c : sizes) {
        EXPECT_EQ(DriveInsight::capacityText(c.bytes), c.capacity) << c.bytes;
        EXPECT_EQ(DriveInsight::sectorSizeText(c.bytes), c.sector) << c.bytes;
    }
    struct HoursCase {
        std::uint64_t hours;
        const char* text;
    };
    // Days are hours divided by 24 and rounded, with a half going up: 11 hours is 0 days, 12 is 1,
    // 35 is 1 and 36 is 2. The largest unsigned value is first capped at the signed maximum, and
    // the days are worked out from the capped number.
    const HoursCase hours[] = {
        {0, "0 hours (0 days)"},
        {11, "11 hours (0 days)"},
        {12, "12 hours (1 day)"},
        {35, "35 hours (1 day)"},
        {36, "36 hours (2 days)"},
        {43'800, "43,800 hours (1,825 days)"},
        {18'446'744'073'709'551'615ull, "9,223,372,036,854,775,807 hours (384,307,168,202,282,325 days)"},
    };
    for (const auto& c : hours) EXPECT_EQ(DriveInsight::powerOnText(c.hours), c.text) << c.hours;

    // Declared after the checks above so that they run before the switch. In German the capacity
    // is grouped with dots, while the sector size still has no grouping.
    TestSupport::ScopedLocale german("de_DE");
    EXPECT_EQ(DriveInsight::sectorSizeText(4096), "4096 Byte");
    EXPECT_EQ(DriveInsight::capacityText(2'000'398'934'016), "2\u00A0TB (2.000.398.934.016 Byte)");
}

TEST(GeneralRows, ModelOfADriveWithoutHealthData)
{
    struct Case {
        const char* name;
        Transport transport;
        std::string model;
        const char* reported;
    };
    // On USB the wording blames the enclosure, and a model as short as "T7" isn't believed there
    // either. On other transports the text is the plain "Not reported".
    const Case cases[] = {
        {"a real model", Transport::usb, "Samsung PSSD T7", "Samsung PSSD T7"},
        {"an enclosure's word on USB", Transport::usb, "USB3.0 Storage Device", "Not reported by the enclosure"},
        {"too short on USB", Transport::usb, "T7", "Not reported by the enclosure"},
        {"a card reader's word on an SD card", Transport::sdCard, "SDXC Reader", "Not reported"},
        {"a placeholder on another drive", Transport::other, "External", "Not reported"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DriveInsight::reportedModel(rowsDrive(c.transport, c.model)), c.reported) << c.name;
    }
    // A kept model names no drive in whatever language it was kept, read in any other.
    const std::pair<const char*, bool> unreported[] = {
        {"Not reported", true},
        {"Not reported by the enclosure", true},
        {"Not reported (card)", true},
        {"La caja no lo indica", true},
        {"No indicado", true},
        {"エンクロージャが報告していません", true},
        {"غير مُبلَّغ عنه", true},
        {"Samsung PSSD T7", false},
        {"", true},
        {"not reported", false},
    };
    // None of the placeholder texts in the table is French, so under fr_FR each has to be
    // recognised without help from the reader's own language. The match is exact, which is why
    // "not reported" in lower case counts as a real model.
    for (const char* reader : {"en_US", "fr_FR"}) {
        const TestSupport::ScopedLocale language(reader);
        for (const auto& [model, placeholder] : unreported) {
            EXPECT_EQ(KeptWords::namesNoDrive(model), placeholder) << model << ", read in " << reader;
        }
    }
}

// Without health data the interface is worded from the transport and the USB vendor. A known
// bridge maker is added in brackets, as for vendor 0x0BDA, and an unknown one leaves plain "USB".
// Kinds other than USB and SD card all read "External", even an internal SSD.
TEST(GeneralRows, InsightOfADriveWithoutHealthData)
{
    struct Case {
        const char* name;
        Transport transport;
        std::optional<DriveKit::USBInfo> usb;
        const char* interface;
    };
    const Case cases[] = {
        {"SD card", Transport::sdCard, std::nullopt, "SD card reader"},
        {"USB without USB facts", Transport::usb, std::nullopt, "USB"},
        {"USB behind a bridge of unknown maker", Transport::usb, usbWith(0x1234, 0x5678), "USB"},
        {"USB behind a Realtek bridge", Transport::usb, usbWith(0x0BDA, 0x9210), "USB (Realtek bridge)"},
        {"other external drive", Transport::other, std::nullopt, "External"},
        {"internal SSD whose read failed", Transport::internalNVMe, std::nullopt, "External"},
        {"Thunderbolt drive whose read failed", Transport::externalNVMe, std::nullopt, "External"},
    };
    for (const auto& c : cases) {
        auto d = rowsDrive(c.transport, "SDXC Reader");
        d.usb = c.usb;
        // The link is set for every case, so the Transfer mode row must appear whatever the
        // transport. Only its first text is shown; the 450 has no row of its own.
        d.link = DriveKit::LinkInfo{"USB 5 Gb/s", std::nullopt, std::nullopt, 450};
        const auto insight = DriveInsight::limited(d);
        EXPECT_TRUE(insight.indicators.empty()) << c.name;
        EXPECT_EQ(insight.warningTempMinutes, std::nullopt) << c.name;
        EXPECT_EQ(insight.criticalTempMinutes, std::nullopt) << c.name;
        EXPECT_EQ(rowValue(insight.general, "Interface"), c.interface) << c.name;
        // The row shows the judged model, not the drive's raw text: for the SD card "SDXC Reader"
        // becomes "Not reported", and the row stays in place.
        EXPECT_EQ(rowValue(insight.general, "Model"), DriveInsight::reportedModel(d)) << c.name;
        EXPECT_EQ(rowValue(insight.general, "Transfer mode"), "USB\u00A05\u00A0Gb/s") << c.name;
        // The exact list also proves what is absent: serial, firmware, power-on time and power
        // cycles have no rows here.
        EXPECT_EQ(rowKeys(insight.general),
                  (std::vector<std::string>{"Volumes", "Device", "Model", "Capacity", "Interface", "Transfer mode"}))
            << c.name;
    }
}
