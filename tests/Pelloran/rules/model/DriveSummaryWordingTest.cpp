/*
 * Pins the words and the yes-or-no answers that views take from a drive summary: titles,
 * connection words, volume labels, warning flags, capacity multiples, and whether a drive can be
 * ejected, is not mounted or is offered a USB check. Nearly every test is a table whose rows set a
 * few fields on a minimal summary and compare the results, with rows placed at the limits where an
 * answer changes. The last test sends one inside-or-outside answer through the summary, the
 * readout text and the insight rows to show that they agree.
 */
#include "Pelloran/rules/healthdata/ReadoutText.h"
#include "Pelloran/rules/model/DriveInsight.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "SampleRecords.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace Pelloran;
using Kind = DriveSummary::Kind;
using SampleRecords::minimalSummary;

namespace {

// Sets just the kind and the link on the minimal sample, so the expected words depend on these two
// and on the sample's defaults.
DriveSummary ofKind(Kind kind, std::optional<std::string> link = std::nullopt)
{
    DriveSummary summary = minimalSummary();
    summary.kind = kind;
    summary.link = std::move(link);
    return summary;
}

} // namespace

TEST(DriveSummaryWording, PageTitleForEveryTier)
{
    struct Case {
        Tier tier;
        bool internalSSD;
        bool readOnly;
        const char* title;
    };
    // Watch and limited ignore both flags. Healthy, warning and failing use only internalSSD, to
    // choose between \"Your SSD\" and \"This drive\". Failed uses both: read-only replaces \"has
    // failed\" with \"is read-only\".
    const Case cases[] = {
        {Tier::healthy, true, false, "Your SSD is healthy."},
        {Tier::healthy, false, false, "This drive is healthy."},
        {Tier::healthy, true, true, "Your SSD is healthy."},
        {Tier::watch, true, false, "Worth watching."},
        {Tier::watch, false, true, "Worth watching."},
        {Tier::warning, true, false, "Your SSD needs care."},
        {Tier::warning, false, true, "This drive needs care."},
        {Tier::failing, true, true, "Your SSD needs attention."}, // read-only changes only the failed row
        {Tier::failing, false, false, "This drive needs attention."},
        {Tier::failed, true, false, "Your SSD has failed."},
        {Tier::failed, false, false, "This drive has failed."},
        {Tier::failed, true, true, "Your SSD is read-only."},
        {Tier::failed, false, true, "This drive is read-only."},
        {Tier::limited, true, false, "Limited health info for this drive."},
        {Tier::limited, false, true, "Limited health info for this drive."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DriveSummary::pageTitle(c.tier, c.internalSSD, c.readOnly), c.title)
            << rawValue(c.tier) << " internal " << c.internalSSD << " read-only " << c.readOnly;
    }
}

TEST(DriveSummaryWording, KindWordsLinesAndTags)
{
    struct Case {
        Kind kind;
        std::optional<std::string> link;
        const char* title;
        const char* word;
        const char* line;
        const char* tag;
    };
    // The line is the connection word and the link, joined by a dot, with exceptions. An internal
    // SSD and an SD card ignore the link. For USB the repeated word is taken out: \"USB 5 Gb/s
    // (USB 3.2 Gen 1)\" becomes \"5 Gb/s (3.2 Gen 1)\" after the dot, losing it in both places,
    // while \"Thunderbolt-attached USB\" stays whole because there the word comes last.
    const Case cases[] = {
        {Kind::internalSSD, std::nullopt, "Internal SSD", "Internal", "Internal SSD", "INT"},
        {Kind::internalSSD, "PCIe 4.0 \u00D74", "Internal SSD", "Internal", "Internal SSD", "INT"},
        {Kind::thunderbolt, std::nullopt, "Thunderbolt NVMe", "Thunderbolt", "Thunderbolt", "TB"},
        {Kind::thunderbolt, "PCIe 3.0 \u00D74", "Thunderbolt NVMe", "Thunderbolt", "Thunderbolt \u00B7 PCIe 3.0 \u00D74", "TB"},
        {Kind::usb, std::nullopt, "USB", "USB", "USB", "USB"},
        {Kind::usb, "USB 10 Gb/s", "USB", "USB", "USB \u00B7 10 Gb/s", "USB"},
        {Kind::usb, "USB 5 Gb/s (USB 3.2 Gen 1)", "USB", "USB", "USB \u00B7 5 Gb/s (3.2 Gen 1)", "USB"},
        {Kind::usb, "Thunderbolt-attached USB", "USB", "USB", "USB \u00B7 Thunderbolt-attached USB", "USB"},
        {Kind::sdCard, std::nullopt, "SD card", "SD card", "SD card \u00B7 built-in reader", "SD"},
        {Kind::sdCard, "UHS-I 104 MB/s", "SD card", "SD card", "SD card \u00B7 built-in reader", "SD"},
        {Kind::other, std::nullopt, "External", "External", "External", "EXT"},
        {Kind::other, "SATA 6 Gb/s", "External", "External", "External \u00B7 SATA 6 Gb/s", "EXT"},
    };
    for (const auto& c : cases) {
        const DriveSummary summary = ofKind(c.kind, c.link);
        const std::string name(DriveKit::driveKindRawValue(c.kind));
        EXPECT_EQ(kindTitle(c.kind), c.title) << name;
        EXPECT_EQ(summary.connectionWord(), c.word) << name;
        EXPECT_EQ(summary.connectionLine(), c.line) << name << " " << c.link.value_or("no link");
        EXPECT_EQ(summary.sidebarTag(), c.tag) << name;
    }
}

TEST(DriveSummaryWording, VolumeKindLabels)
{
    struct Case {
        std::optional<std::string> fileSystem;
        bool timeMachine;
        const char* label;
    };
    // Time Machine outranks the file system, even an unknown one. Names match whatever their case,
    // and a name without a label of its own is put in capitals, so \"Btrfs\" gives \"BTRFS\". An
    // absent file system reads \"Volume\", but an empty text is a name like the others and gives
    // an empty label.
    const Case cases[] = {
        {"apfs", true, "Time Machine backup"},
        {std::nullopt, true, "Time Machine backup"},
        {std::nullopt, false, "Volume"},
        {"hfs", false, "Mac OS Extended"},
        {"HFS", false, "Mac OS Extended"},
        {"apfs", false, "APFS"},
        {"APFS", false, "APFS"},
        {"exfat", false, "ExFAT"},
        {"msdos", false, "MS-DOS (FAT)"},
        {"ntfs", false, "NTFS"},
        // Linux's names of the same file systems.
        {"vfat", false, "MS-DOS (FAT)"},
        {"ntfs3", false, "NTFS"},
        {"hfsplus", false, "Mac OS Extended"},
        {"ext4", false, "EXT4"},
        {"Btrfs", false, "BTRFS"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const DriveSummary::VolumeInfo volume{"Work", "/Volumes/Work", c.fileSystem, c.timeMachine, std::nullopt};
        EXPECT_EQ(volume.kindLabel(), c.label) << c.fileSystem.value_or("none") << " " << c.timeMachine;
    }
}

TEST(DriveSummaryWording, FlagsFromStoredSignalsOrFromTheFigures)
{
    struct Case {
        const char* name;
        // Absent and empty mean different things: absent has the flags worked out from the
        // figures, while an empty list says that nothing was flagged.
        std::optional<std::vector<std::string>> stored;
        std::optional<std::int64_t> lifeUsed;
        std::optional<std::int64_t> spare;
        std::optional<std::uint64_t> dataErrors;
        std::optional<std::int64_t> temperatureC;
        std::set<std::string> flags;
    };
    // The first two rows fix the limits from both sides: life used is flagged from 70 and spare
    // below 90, so 69 and 90 pass while 70 and 89 do not. One data error is enough, and heat
    // counts from 70 degrees. An unknown figure raises no flag. A stored list is taken as it is:
    // life used at 95 adds nothing to a stored \"temp\", which stays even at 20 degrees.
    const Case cases[] = {
        {"all just below", std::nullopt, 69, 90, 0, 69, {}},
        {"life and spare at their limits", std::nullopt, 70, 89, std::nullopt, std::nullopt, {"life", "spare"}},
        {"errors and heat", std::nullopt, std::nullopt, std::nullopt, 1, 70, {"errors", "temp"}},
        {"life used past 100", std::nullopt, 120, 100, std::nullopt, std::nullopt, {"life"}},
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
        {"spare at 0", std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, {"spare"}},
        {"stored empty list wins", std::vector<std::string>{}, 95, 10, 3, 80, {}},
        {"stored list wins", std::vector<std::string>{"temp"}, 95, std::nullopt, std::nullopt, 20, {"temp"}},
    };
    for (const auto& c : cases) {
        DriveSummary summary = minimalSummary();
        summary.flaggedSignals = c.stored;
        summary.lifeUsed = c.lifeUsed;
        summary.spare = c.spare;
        summary.dataErrors = c.dataErrors;
        summary.temperatureC = c.temperatureC;
        EXPECT_EQ(summary.flags(), c.flags) << c.name;
    }
}

TEST(DriveSummaryWording, EjectMountAndUSBCheckPredicates)
{
    const DriveKit::RAIDInfo mirror{"Raid2TB", "Mirror", "Online", "Online", 2, std::string("disk12")};
    struct Case {
        const char* name;
        Kind kind;
        std::optional<std::string> mountPoint;
        bool raid;
        bool isRAIDMember;
        bool hostsBootVolume;
        // Three answers: true, false, or not known. Only true lets a drive without a mount point
        // count as not mounted.
        std::optional<bool> hasVolumes;
        bool liveUSBHealth;
        std::optional<bool> nvmeBridge;
        bool canEject;
        bool notMounted;
        bool offersCheck; // with the hand-over available
    };
    // Ejecting needs a mount point or RAID membership, and is refused for the internal SSD and for
    // the drive holding the startup volume. Not mounted needs known volumes, no mount point and no
    // RAID set. The check is for USB drives alone, mounted or not, and falls away once health is
    // read live, an NVMe bridge is known or the drive is a RAID member; a bridge that is absent or
    // false does not stand in its way.
    const Case cases[] = {
        {"internal SSD, mounted", Kind::internalSSD, "/", false, false, false, true, false, std::nullopt, false, false, false},
        {"USB drive, mounted", Kind::usb, "/Volumes/Work", false, false, false, true, false, false, true, false, true},
        {"USB drive, nothing mounted", Kind::usb, std::nullopt, false, false, false, true, false, false, false, true, true},
        {"USB drive, volumes unknown", Kind::usb, std::nullopt, false, false, false, std::nullopt, false, std::nullopt, false, false, true},
        {"USB drive without volumes", Kind::usb, std::nullopt, false, false, false, false, false, false, false, false, true},
        {"USB drive holding the startup volume", Kind::usb, "/", false, false, true, true, false, false, false, false, true},
        {"USB drive behind an NVMe bridge", Kind::usb, "/Volumes/Work", false, false, false, true, false, true, true, false, false},
        {"USB drive read live", Kind::usb, "/Volumes/Work", false, false, false, true, true, false, true, false, false},
        {"unmounted RAID member", Kind::usb, std::nullopt, true, true, false, true, false, false, true, false, false},
        {"RAID member whose set was not found", Kind::usb, "/Volumes/Work", false, true, false, true, false, false, true, false, false},
        {"Thunderbolt drive, nothing mounted", Kind::thunderbolt, std::nullopt, false, false, false, true, false, std::nullopt, false, true, false},
        {"SD card, mounted", Kind::sdCard, "/Volumes/Holiday", false, false, false, true, false, std::nullopt, true, false, false},
        {"other drive, nothing mounted", Kind::other, std::nullopt, false, false, false, true, false, std::nullopt, false, true, false},
    };
    for (const auto& c : cases) {
        DriveSummary summary = minimalSummary();
        summary.kind = c.kind;
        summary.mountPoint = c.mountPoint;
        // The row whose set was not found has the membership flag but no RAID facts, so its
        // refused check follows from the flag alone.
        if (c.raid) summary.raid = mirror;
        summary.isRAIDMember = c.isRAIDMember;
        summary.hostsBootVolume = c.hostsBootVolume;
        summary.hasVolumes = c.hasVolumes;
        summary.liveUSBHealth = c.liveUSBHealth;
        summary.usbNVMeBridge = c.nvmeBridge;
        EXPECT_EQ(summary.canEject(), c.canEject) << c.name;
        EXPECT_EQ(summary.isNotMounted(), c.notMounted) << c.name;
        EXPECT_EQ(summary.offersUSBCheck(true), c.offersCheck) << c.name;
        // Without the hand-over the check is not offered in any row, whatever the other fields
        // say.
        EXPECT_FALSE(summary.offersUSBCheck(false)) << c.name;
    }

    // Disks inside the computer are not removable, mounted or not; the disk a
    // Linux computer runs from is its own disk whatever its kind.
    struct Inside {
        const char* name;
        Kind kind;
        std::optional<std::string> mountPoint;
        bool isInternal;
        bool systemDisk;
        bool raid;
        bool systemDiskShown;
    };
    // Either flag is enough to rule out ejecting: the USB stick is not internal but is the system
    // disk, and the SATA disks are the reverse. RAID membership, which made an unmounted drive
    // ejectable in the table above, does not help an internal one. The internal SSD counts as the
    // system disk by its kind, with systemDisk left false.
    const Inside inside[] = {
        {"an internal SATA disk, mounted", Kind::other, "/mnt/data", true, false, false, false},
        {"an internal SATA disk, nothing mounted", Kind::other, std::nullopt, true, false, false, false},
        {"an internal RAID member", Kind::other, std::nullopt, true, false, true, false},
        {"a virtio disk holding /", Kind::other, "/", true, true, false, true},
        {"a USB stick a live system runs from", Kind::usb, "/", false, true, false, true},
        {"the internal SSD", Kind::internalSSD, "/", true, false, false, true},
    };
    for (const auto& c : inside) {
        DriveSummary summary = minimalSummary();
        summary.kind = c.kind;
        summary.mountPoint = c.mountPoint;
        summary.isInternal = c.isInternal;
        summary.systemDisk = c.systemDisk;
        // With volumes known, a row without a mount point would count as not mounted if the disk
        // were outside, so the answer below depends on it being inside.
        summary.hasVolumes = true;
        if (c.raid) summary.raid = mirror;
        EXPECT_FALSE(summary.canEject()) << c.name;
        EXPECT_FALSE(summary.isNotMounted()) << c.name << ": never safe to unplug";
        EXPECT_EQ(summary.isSystemDisk(), c.systemDiskShown) << c.name;
    }
}

TEST(DriveSummaryWording, CapacityMultiples)
{
    struct Case {
        double multiple;
        const char* english;
        const char* german;
    };
    // One decimal is kept as long as the rounded value stays below 10: 9.94 gives 9.9, but 9.95
    // would round to 10.0 and is written as 10. From there on the number is whole, with halves
    // going up, so 206.5 gives 207 and not the even 206. The last double is exactly 2^64,
    // 18446744073709551616; the text shows its 17 significant digits, filled up with zeros.
    const Case cases[] = {
        {0.04, "0.0", "0,0"},
        {2.0, "2.0", "2,0"},
        {9.94, "9.9", "9,9"},
        {9.95, "10", "10"},
        {99.6, "100", "100"},
        {206.5, "207", "207"},
        {1234.4, "1,234", "1.234"},
        // Beyond a signed 64-bit integer: the double written whole, to its precision.
        {1.8446744073709552e19, "18,446,744,073,709,552,000", "18.446.744.073.709.552.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(DriveSummary::capacityMultiple(c.multiple), c.english) << c.multiple;
    // The locale holds until the end of the test, so the English loop has to come first.
    TestSupport::ScopedLocale german("de_DE");
    for (const auto& c : cases) EXPECT_EQ(DriveSummary::capacityMultiple(c.multiple), c.german) << c.multiple;
}

TEST(DriveSummaryWording, WrittenAsMultiplesOfTheCapacity)
{
    constexpr std::int64_t terabyte = 1'000'000'000'000;
    EXPECT_EQ(DriveSummary::writtenCapacityText(std::nullopt, terabyte), std::nullopt);
    // A capacity of zero or less gives no text at all, since no multiple can be formed from it.
    EXPECT_EQ(DriveSummary::writtenCapacityText(5, 0), std::nullopt);
    EXPECT_EQ(DriveSummary::writtenCapacityText(5, -1), std::nullopt);
    EXPECT_EQ(DriveSummary::writtenCapacityText(2 * terabyte, terabyte), "2.0\u00D7 its capacity");
    // Multiplied before dividing, this is 99.6 terabytes, which rounds to 100. Dividing 996 by 10
    // first would cut it to 99 in whole numbers.
    EXPECT_EQ(DriveSummary::writtenCapacityText(996 * terabyte / 10, terabyte), "100\u00D7 its capacity");
    EXPECT_EQ(DriveSummary::writtenCapacityText(0, terabyte), "0.0\u00D7 its capacity");
    // The largest unsigned value, 2^64 - 1, has no exact double and becomes 2^64, hence the same
    // digits as in the table of multiples.
    EXPECT_EQ(DriveSummary::writtenCapacityText(std::numeric_limits<std::uint64_t>::max(), 1),
              "18,446,744,073,709,552,000\u00D7 its capacity");

    EXPECT_EQ(DriveSummary::writtenNote(207 * 4 * terabyte, 4 * terabyte), "Lifetime host writes, 207\u00D7 its capacity");
    // Without a usable capacity the note keeps its first part and drops the comma and the
    // multiple.
    EXPECT_EQ(DriveSummary::writtenNote(terabyte, 0), "Lifetime host writes");
}

// One answer to inside or outside the computer, on a Mac and on Linux: a
// drive inside (a Linux computer's SATA or virtio disk, the machine's own
// SSD whose read failed, kind `other`) reads as internal in the sidebar, the
// hero, the readout's capacity cell and the Interface row, and is never
// ejected; an outside disk of that kind is external everywhere.
TEST(DriveSummaryWording, InsideOrOutsideTheComputerIsOneAnswerForEveryView)
{
    struct Case {
        Support::Wording wording;
        bool inside;
        const char* word;
        const char* line;
        const char* tag;
        const char* capacityWord;
    };
    // The expected words are the same under both wordings, so only the inside flag may change
    // them.
    const Case cases[] = {
        {Support::Wording::host, true, "Internal", "Internal \u00B7 SATA 6 Gb/s", "INT", "Internal drive"},
        {Support::Wording::host, false, "External", "External \u00B7 SATA 6 Gb/s", "EXT", "External drive"},
        {Support::Wording::mac, true, "Internal", "Internal \u00B7 SATA 6 Gb/s", "INT", "Internal drive"},
        {Support::Wording::mac, false, "External", "External \u00B7 SATA 6 Gb/s", "EXT", "External drive"},
    };
    for (const auto& c : cases) {
        // Made anew in each round, so one row's wording does not carry over into the next.
        const TestSupport::ScopedWording wording(c.wording);
        DriveSummary summary = ofKind(Kind::other, std::string("SATA 6 Gb/s"));
        summary.isInternal = c.inside;
        // Mounted and with volumes, the drive meets the other conditions for ejecting, which
        // leaves the inside flag to decide.
        summary.mountPoint = "/Volumes/Data";
        summary.hasVolumes = true;
        const auto why = std::string(c.wording == Support::Wording::host ? "host" : "mac") + (c.inside ? " inside" : " outside");
        EXPECT_EQ(summary.isInsideComputer(), c.inside) << why;
        EXPECT_EQ(summary.connectionWord(), c.word) << why;
        EXPECT_EQ(summary.connectionLine(), c.line) << why;
        EXPECT_EQ(summary.kindShown(), c.word) << why;
        EXPECT_EQ(summary.sidebarTag(), c.tag) << why;
        EXPECT_EQ(ReadoutText::kindWord(summary), c.capacityWord) << why;
        EXPECT_EQ(summary.canEject(), !c.inside) << why;

        DriveKit::Drive drive;
        drive.bsdName = "disk0";
        // The transport stays internalNVMe in the outside rows too, so the Interface row has to
        // say External in spite of it.
        drive.transport = DriveKit::Transport::internalNVMe;
        drive.isInternal = c.inside;
        // The summary's own answer is passed on, which is what ties the Interface row to the
        // sidebar and the hero.
        const auto insight = DriveInsight::limited(drive, summary.isInsideComputer());
        const auto* interface = DriveSummaryField::first("Interface", insight.general);
        ASSERT_NE(interface, nullptr) << why;
        EXPECT_EQ(interface->value, c.word) << why;
    }
    // The machine's own SSD is inside whatever it was read as.
    EXPECT_TRUE(ofKind(Kind::internalSSD).isInsideComputer());
    // The helper does not touch isInternal, so these two are outside by their kind and the minimal
    // sample's default.
    EXPECT_FALSE(ofKind(Kind::usb).isInsideComputer());
    EXPECT_FALSE(ofKind(Kind::sdCard).isInsideComputer());
}
