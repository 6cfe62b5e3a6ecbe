/*
 * Checks how a drive record becomes the name shown to the user, and which reasons keep a drive
 * from being captured. The records are filled in by hand, so no device tree is involved and each
 * test sets just the fields its rule reads. Naming tries several sources in turn, such as model,
 * volume label and enclosure, and the mount conventions passed in decide which mount points count.
 */
#include "DriveKit/discovery/DriveNaming.h"

#include "DriveKit/text/DriveKitText.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using Platform::MountConventions;

namespace {

Volume volume(std::string bsdName, std::optional<std::string> name, std::optional<std::string> mountPoint,
              std::vector<std::string> roles = {})
{
    return Volume{std::move(bsdName), std::move(name), std::move(mountPoint), std::nullopt, std::move(roles)};
}

// The vendor and product IDs matter for enclosure names, where they tell who made the bridge.
// Cases about a particular maker pass their own instead of the defaults.
Drive usbDrive(std::string model, std::vector<Volume> volumes = {}, std::optional<std::string> vendorName = std::nullopt,
               std::optional<std::string> productName = std::nullopt, std::int64_t vendorID = 0x174C,
               std::int64_t productID = 0x55AA)
{
    Drive drive;
    drive.bsdName = "disk6";
    drive.model = std::move(model);
    drive.transport = Transport::usb;
    drive.volumes = std::move(volumes);
    USBInfo usb;
    usb.vendorID = vendorID;
    usb.productID = productID;
    usb.vendorName = std::move(vendorName);
    usb.productName = std::move(productName);
    drive.usb = usb;
    return drive;
}

// The model belongs to the reader, not to the card, and must not turn up as the card's name.
Drive sdCard(std::vector<Volume> volumes)
{
    Drive drive;
    drive.bsdName = "disk4";
    drive.model = "SDXC Reader";
    drive.transport = Transport::sdCard;
    drive.volumes = std::move(volumes);
    return drive;
}

// These live as long as the program, so the cases in StartupDrive can hold references to them.
const auto mac = MountConventions::mac();
const auto host = MountConventions::host();

} // namespace

TEST(DriveNaming, RealModels)
{
    // A maker's name alone is no model, but with a model designation it is: "WD" fails and "WD
    // Elements 25A3" passes. "éé" takes four bytes in UTF-8 but is only two characters, and is
    // refused like "WD".
    const std::pair<const char*, bool> cases[] = {
        {"Samsung SSD 990 PRO 2TB", true},  {"WD", false},
        {"SDXC Card Reader", false},         {"Generic STORAGE DEVICE", false},
        {"JMicron Tech", false},             {"ASMT 2115", true},
        {"Unknown drive", false},            {"USB3.0 Disk", false},
        {"Extreme Pro", true},               {"éé", false},
        {"WD Elements 25A3", true},          {"My Passport 0820 enclosure", false},
    };
    for (const auto& [model, real] : cases) {
        Drive drive;
        drive.model = model;
        EXPECT_EQ(hasRealModel(drive), real) << model;
    }
}

TEST(DriveNaming, PlaceholderInAnotherLanguageIsNoModel)
{
    // While this object lives, text() returns German, so the model below is the placeholder as a
    // German user would see it.
    TestSupport::ScopedLocale german("de_DE");
    Drive drive;
    drive.model = text("Unknown drive");
    // A translation that none of the generic words catches.
    ASSERT_EQ(drive.model, "Unbekanntes Laufwerk");
    EXPECT_FALSE(hasRealModel(drive));
    // Only the exact placeholder is refused. With " 2" added it counts as a model again.
    drive.model = "Unbekanntes Laufwerk 2";
    EXPECT_TRUE(hasRealModel(drive));
}

TEST(DriveNaming, SDCards)
{
    struct Case {
        const char* name;
        std::vector<Volume> volumes;
        std::string expected;
    };
    // The first mounted volume alone decides. With UNTITLED mounted before Holiday the result is
    // "SD card", because a placeholder label does not hand over to the next volume.
    const Case cases[] = {
        {"placeholder name", {volume("disk4s1", "NO NAME", "/Volumes/NO NAME")}, "SD card"},
        {"own name", {volume("disk4s1", "Holiday", "/Volumes/Holiday")}, "Holiday"},
        {"named but not mounted", {volume("disk4s1", "Holiday", std::nullopt)}, "SD card"},
        {"only the first mounted volume counts",
         {volume("disk4s1", "UNTITLED", "/Volumes/UNTITLED"), volume("disk4s2", "Holiday", "/Volumes/Holiday")},
         "SD card"},
        {"mounted without a name", {volume("disk4s1", std::nullopt, "/Volumes/Untitled")}, "SD card"},
        {"no volumes", {}, "SD card"},
    };
    for (const auto& c : cases) {
        const auto name = displayName(sdCard(c.volumes), mac);
        EXPECT_EQ(name.name, c.expected) << c.name;
        EXPECT_FALSE(name.fromModel) << c.name;
    }
    // On the host the card's mount point follows Linux's conventions.
    EXPECT_EQ(displayName(sdCard({volume("mmcblk0p1", "CAMERA", "/run/media/alex/CAMERA")}), host).name, "CAMERA");
    // The same card under the Mac's conventions: /run/media is no place where these mount volumes,
    // so the label is not used.
    EXPECT_EQ(displayName(sdCard({volume("mmcblk0p1", "CAMERA", "/run/media/alex/CAMERA")}), mac).name, "SD card");
}

TEST(DriveNaming, OtherDrives)
{
    struct Case {
        const char* name;
        Drive drive;
        std::string expected;
        bool fromModel;
    };
    // The rows follow the order in which sources are tried: a real model, a mounted volume, an
    // unmounted one, the enclosure, and last "External drive". In the third row Boot is mounted,
    // but outside /Volumes/, so the unmounted Stash wins. Roles decide too: Preboot rules a volume
    // out, while Data with Backup does not.
    const Case cases[] = {
        {"a real model", usbDrive("Samsung Portable SSD T7"), "Samsung Portable SSD T7", true},
        {"a mounted data volume wins over an earlier unmounted one",
         usbDrive("ASMedia USB Bridge", {volume("disk6s1", "EFI", std::nullopt), volume("disk6s2", "Work", "/Volumes/Work")}),
         "Work", false},
        {"an unmounted candidate when none is mounted under /Volumes/",
         usbDrive("USB Disk", {volume("disk6s1", "Stash", std::nullopt), volume("disk6s2", "Boot", "/private/boot")}), "Stash",
         false},
        {"a system volume falls through to the enclosure",
         usbDrive("USB Disk", {volume("disk6s1", "Preboot", "/Volumes/Preboot", {"Preboot"})}, "Ugreen"),
         "Ugreen enclosure", false},
        {"Time Machine volume", usbDrive("USB Disk", {volume("disk6s2", "Backups", "/Volumes/Backups", {"Data", "Backup"})}),
         "Backups", false},
        {"nothing known", usbDrive("USB Disk"), "External drive", false},
    };
    for (const auto& c : cases) {
        const auto name = displayName(c.drive, mac);
        EXPECT_EQ(name.name, c.expected) << c.name;
        EXPECT_EQ(name.fromModel, c.fromModel) << c.name;
        // Lists the expected names that come from volumes. A new row named after a volume has to
        // be added here as well, or the check below fails for it.
        const bool volumeNamed = c.expected == "Work" || c.expected == "Stash" || c.expected == "Backups";
        EXPECT_EQ(name.fromVolume, volumeNamed) << c.name << ": named after a volume, and only then";
    }
    const auto onHost = usbDrive("USB Disk", {volume("sdc1", "Photos", "/media/alex/Photos")});
    EXPECT_EQ(displayName(onHost, host).name, "Photos");
}

TEST(DriveNaming, StartupDrive)
{
    Drive internal;
    internal.bsdName = "nvme0n1";
    internal.model = "Example NVMe SSD 1TB";
    internal.transport = Transport::internalNVMe;
    Drive rootOnIt = internal;
    rootOnIt.hostsBootVolume = true;
    // The EFI volume comes first, so a name of "root" shows that the volume is picked by its mount
    // point and not by its position.
    rootOnIt.volumes = {volume("nvme0n1p1", "EFI", "/boot/efi"), volume("dm-1", "root", "/")};
    Drive rootWithoutLabel = rootOnIt;
    rootWithoutLabel.volumes = {volume("dm-1", std::nullopt, "/")};
    Drive rootThroughLayers = internal; // "/" held through LUKS and LVM, its file system not listed
    rootThroughLayers.hostsBootVolume = true;
    Drive virtio = rootWithoutLabel; // a virtual disk reports no model
    virtio.model = "";
    virtio.transport = Transport::other;
    virtio.isInternal = true;
    Drive sata = usbDrive("Samsung SSD 870 EVO 1TB", {volume("sda2", "debian", "/")});
    sata.transport = Transport::other;
    sata.usb.reset();
    sata.hostsBootVolume = true;

    struct Case {
        const char* name;
        Drive drive;
        const MountConventions& conventions;
        std::optional<DisplayName> expected;
    };
    // On a Mac the internal SSD is named by its transport, even though this record does not say
    // that it holds "/", and another drive holding "/" gets no name. On the host holding "/" is
    // what counts, and the name is the root volume's label, else the model, else "Internal drive".
    const Case cases[] = {
        {"a Mac's internal SSD", internal, mac, DisplayName{"Macintosh HD", false}},
        {"a Mac's other drive holding /", sata, mac, std::nullopt},
        {"the host's drive holding / by its label", rootOnIt, host, DisplayName{"root", false, true}},
        {"no label: the model", rootWithoutLabel, host, DisplayName{"Example NVMe SSD 1TB", true}},
        {"the root file system not among the volumes", rootThroughLayers, host,
         DisplayName{"Example NVMe SSD 1TB", true}},
        {"a SATA disk holding /", sata, host, DisplayName{"debian", false, true}},
        {"no label and no model: named as a drive inside", virtio, host, DisplayName{"Internal drive", false}},
        {"an internal SSD that does not hold /", internal, host, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(startupDriveName(c.drive, c.conventions), c.expected) << c.name;
}

// A name that is one of the library's placeholders, in any of its languages,
// comes back as the placeholder's key; any other name as it is.
TEST(DriveNaming, LanguageFreeNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Internal drive", "Internal drive"}, {"Internes Laufwerk", "Internal drive"},
        {"External drive", "External drive"}, {"Externes Laufwerk", "External drive"},
        {"SD-Karte", "SD card"},              {"Photos", "Photos"},
        {"Samsung SSD 870 EVO", "Samsung SSD 870 EVO"}, {"", ""},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(languageFreeName(name), key) << name;
    const TestSupport::ScopedLocale german("de_DE");
    // The same table again with German set: the answer must not depend on the language in use.
    for (const auto& [name, key] : cases) EXPECT_EQ(languageFreeName(name), key) << name << ", in German";
}

TEST(DriveNaming, EnclosureNames)
{
    struct Case {
        const char* name;
        Drive drive;
        std::optional<std::string> expected;
    };
    Drive noUSB;
    noUSB.model = "x";
    // The vendor name is trimmed and gets " enclosure" added, while a product name is returned as
    // it is. A vendor that is merely the maker of the bridge chip says nothing about the
    // enclosure, so 0x152D with "JMicron" moves on to the product "My Passport".
    const Case cases[] = {
        {"no USB facts", noUSB, std::nullopt},
        {"vendor name", usbDrive("x", {}, "  Ugreen\t", "Storage"), "Ugreen enclosure"},
        {"vendor is the bridge's maker, product tried next",
         usbDrive("x", {}, "JMicron", "My Passport", 0x152D, 0x0578), "My Passport"},
        {"vendor is the bridge's maker, product External in any capitals",
         usbDrive("x", {}, "JMicron", " EXTERNAL ", 0x152D, 0x0578), std::nullopt},
        {"vendor says unknown", usbDrive("x", {}, "Unknown Vendor", "Portable Disk"), "Portable Disk"},
        {"product names the maker", usbDrive("x", {}, "", "ASMedia ASM1153", 0x174C, 0x1153), std::nullopt},
        {"unknown maker: its id is the maker", usbDrive("x", {}, "0x1234 Corp", "Thing", 0x1234, 0x0001), "Thing"},
        {"nothing", usbDrive("x"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(enclosureName(c.drive), c.expected) << c.name;
}

TEST(DriveNaming, CaptureBlockers)
{
    // A USB drive with none of the flags set is the one kind that gives no reasons.
    EXPECT_TRUE(captureBlockers(usbDrive("USB Disk")).empty());

    Drive internal;
    internal.transport = Transport::internalNVMe;
    internal.hostsBootVolume = true;
    internal.hostsCurrentDirectory = true;
    // The whole list is compared, so the order of the reasons counts: the working folder comes
    // before the startup volume, whichever flag was set first.
    EXPECT_EQ(captureBlockers(internal), (std::vector<std::string>{"not a USB drive", "it holds the folder you are working in",
                                                                   "it holds the startup volume"}));

    auto member = usbDrive("USB Disk");
    member.isRAIDMember = true;
    EXPECT_EQ(captureBlockers(member), (std::vector<std::string>{"it is a member of a software RAID set"}));

    auto system = usbDrive("USB Disk");
    // Several held folders share one reason, joined by commas, instead of giving one reason each.
    system.heldSystemFolders = {"/boot", "/home"};
    system.holdsActiveSwap = true;
    system.stackedLayers = {"dm-0"};
    EXPECT_EQ(captureBlockers(system),
              (std::vector<std::string>{"it holds /boot, /home, which the system is using",
                                        "it holds swap space the system is using",
                                        "storage the system is using is built on it (encryption, LVM or RAID)"}));
}
