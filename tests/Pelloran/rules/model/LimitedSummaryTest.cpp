/*
 * Checks the summary made for a drive whose health data could not be read: its names, kind, title,
 * line, how-read text and error-counter rows. A test builds a drive with a helper, pairs it with
 * LimitedFacts (counters, whether a USB hand-over is offered, the cause) and passes both to
 * limitedSummary with the mount conventions of a Mac or of the host. Texts are mostly compared
 * whole, so a change of wording has to be made here too. Tests of the Linux texts also hold a
 * ScopedWording, because the conventions are passed per call while the wording is set for a scope.
 */
#include "Pelloran/rules/model/LimitedSummary.h"

#include "TestSupport/MacWording.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using DriveKit::Transport;
using Platform::MountConventions;

namespace {

// Builds a USB drive with one volume, "Work". The default model names a real drive; a test that
// needs the enclosure's own name in its place passes that as the model.
DriveKit::Drive usbDrive(std::optional<std::pair<std::int64_t, std::int64_t>> ids, std::string model = "Crucial MX500 2TB")
{
    DriveKit::Drive drive;
    drive.bsdName = "disk6";
    drive.model = std::move(model);
    drive.sizeBytes = 2'000'398'934'016;
    drive.transport = Transport::usb;
    // The text comes back as the summary's link and 450 as its ceilingMBps.
    drive.link = DriveKit::LinkInfo{"USB 5 Gb/s", std::nullopt, std::nullopt, 450};
    // Without ids the whole usb field stays empty, rather than holding a pair of zeros. The "no
    // USB facts" case relies on this and expects a text that names no bridge.
    if (ids) {
        DriveKit::USBInfo usb;
        usb.vendorID = ids->first;
        usb.productID = ids->second;
        usb.locationID = 34603008;
        drive.usb = usb;
    }
    drive.volumes = {DriveKit::Volume{"disk6s1", std::string("Work"), std::string("/Volumes/Work"), std::string("exfat"), {}}};
    return drive;
}

// Builds a drive with no volumes, link, serial or USB facts, so a test adds just what its case is
// about. Without a serial, the summary's id is the BSD name, "disk3".
DriveKit::Drive otherDrive(Transport transport, std::string model)
{
    DriveKit::Drive drive;
    drive.bsdName = "disk3";
    drive.model = std::move(model);
    drive.sizeBytes = 512'110'190'592;
    drive.transport = transport;
    return drive;
}

// Under the Mac's conventions the four counters exist even at 0, which is why the Mac texts can
// promise to track read and write errors.
ErrorCounters macCounters(std::uint64_t readErrors = 0)
{
    DriveKit::IOStats stats;
    stats.readErrors = readErrors;
    return ErrorCounters::of(stats, MountConventions::mac());
}

// A Mac that hands USB drives over (macOS 27) or, without `usbReadable`, one whose macOS is older.
LimitedFacts facts(bool usbReadable, LimitedCause cause = LimitedCause::noHealthData)
{
    // Both USB flags follow one argument, so this helper can't express a system that allows the
    // hand-over while none is offered. Tests of that state fill in LimitedFacts themselves.
    LimitedFacts facts{macCounters(), usbReadable, cause};
    facts.systemAllowsUSBHandOver = usbReadable;
    return facts;
}

// Vendor and product ids. The first two pairs lead to a bridge named in the how-read text; the
// third has no known name, so its text says just "Connected over USB."
constexpr std::pair<std::int64_t, std::int64_t> asm235cm{0x174C, 0x235C};
constexpr std::pair<std::int64_t, std::int64_t> rtl9210{0x0BDA, 0x9210};
constexpr std::pair<std::int64_t, std::int64_t> unknownMaker{0x1234, 0x5678};

} // namespace

TEST(LimitedSummary, SDCard)
{
    // The model belongs to the reader, not to the card in it, so the summary must not show it: the
    // name comes from the volume and the model reads "Not reported".
    auto card = otherDrive(Transport::sdCard, "SDXC Reader");
    card.volumes = {DriveKit::Volume{"disk3s1", std::string("Holiday"), std::string("/Volumes/Holiday"), std::string("msdos"), {}}};
    // The cause is needsPermission on purpose: a card has no health data to give, so no text may
    // ask for a permission that would change nothing.
    const auto summary = limitedSummary(card, facts(true, LimitedCause::needsPermission), MountConventions::mac());
    EXPECT_EQ(summary.kind, DriveSummary::Kind::sdCard);
    EXPECT_EQ(summary.tier, Tier::limited);
    EXPECT_EQ(summary.name, "Holiday");
    EXPECT_EQ(summary.model, "Not reported");
    EXPECT_EQ(summary.title, "SD cards don't report health data.");
    EXPECT_EQ(summary.line, "Pelloran tracks its read and write errors, its speed and its free space.");
    EXPECT_EQ(summary.readSource,
              "The card in the Mac's built-in SD reader. SD cards don't share health data with the Mac, so Pelloran "
              "watches macOS's error counters for it, along with its speed and free space.");
}

// Line and how-read text of a USB drive, by its bridge and whether the system can hand it over.
TEST(LimitedSummary, USBDriveByBridgeAndSystem)
{
    struct Case {
        const char* name;
        std::optional<std::pair<std::int64_t, std::int64_t>> ids;
        bool usbReadable;
        std::string line;
        std::string readSource;
    };
    // The closing sentence depends on the reason before it: "Until then" follows a system that is
    // too old, "Until you run it" follows an offered check, and "Instead" follows a bridge that no
    // later step can help.
    const std::string untilThen =
        "Until then, Pelloran watches macOS's error counters for this drive, along with its speed and free space.";
    const std::string untilYouRun =
        "Until you run it, Pelloran watches macOS's error counters for this drive, along with its speed and free space.";
    const std::string checkHealth = "Check health reads it over USB: Pelloran borrows the drive for a few seconds.";
    const std::string needs27 = "Reading health data from USB drives needs macOS 27.";
    const std::string nvmeBridge =
        "Its enclosure has an NVMe bridge, and Pelloran reads health over USB from SATA drives only.";
    const std::string tracks = " Pelloran still tracks its read and write errors.";
    // The bridge is weighed as well as the system: the NVMe case has usbReadable true and still
    // gets no Check health. An unknown maker is not taken for an NVMe bridge, so with the same
    // flag it is offered the check.
    const std::vector<Case> cases{
        {"SATA bridge before macOS 27", asm235cm, false, needs27 + tracks,
         "Connected over USB through its ASMedia ASM235CM bridge. " + needs27 + " " + untilThen},
        {"SATA bridge on macOS 27", asm235cm, true, checkHealth + tracks,
         "Connected over USB through its ASMedia ASM235CM bridge. " + checkHealth + " " + untilYouRun},
        {"NVMe bridge", rtl9210, true, nvmeBridge + tracks,
         "Connected over USB through its Realtek RTL9210 bridge. " + nvmeBridge +
             " Instead, Pelloran watches macOS's error counters for this drive, along with its speed and free space."},
        {"maker unknown", unknownMaker, true, checkHealth + tracks, "Connected over USB. " + checkHealth + " " + untilYouRun},
        {"no USB facts", std::nullopt, false, needs27 + tracks, "Connected over USB. " + needs27 + " " + untilThen},
    };
    // The line is the reason plus the tracking sentence; the how-read text is the connection, the
    // same reason, then what is watched meanwhile. For the first case both contain "needs macOS
    // 27", and the second also names the bridge.
    for (const auto& c : cases) {
        const auto summary = limitedSummary(usbDrive(c.ids), facts(c.usbReadable), MountConventions::mac());
        EXPECT_EQ(summary.kind, DriveSummary::Kind::usb) << c.name;
        EXPECT_EQ(summary.title, "Limited health info for this drive.") << c.name;
        EXPECT_EQ(summary.line, c.line) << c.name;
        EXPECT_EQ(summary.readSource, c.readSource) << c.name;
        EXPECT_EQ(summary.link, "USB 5 Gb/s") << c.name;
        EXPECT_EQ(summary.ceilingMBps, 450) << c.name;
    }
}

// Where the system would hand a USB drive over but no hand-over is offered
// (this program runs none, or this user may take no USB device), no text
// points to Check health: the drive's enclosure gave the system's own driver
// nothing, and that is what it says, in the Mac's words and the host's.
TEST(LimitedSummary, NoHandOverOfferedNoCheckHealth)
{
    // Filled in by hand because the two flags differ. With both false the same drive would be told
    // that it needs macOS 27, which is wrong on a system that already allows the hand-over.
    LimitedFacts notOffered{macCounters(), false, LimitedCause::noHealthData};
    notOffered.systemAllowsUSBHandOver = true;
    const std::string instead =
        "Instead, Pelloran watches macOS's error counters for this drive, along with its speed and free space.";
    const auto mac = limitedSummary(usbDrive(asm235cm), notOffered, MountConventions::mac());
    EXPECT_EQ(mac.line, "macOS's own USB storage driver gets no health data through this enclosure. Pelloran still "
                        "tracks its read and write errors.");
    EXPECT_EQ(mac.readSource, "Connected over USB through its ASMedia ASM235CM bridge. macOS's own USB storage driver gets "
                              "no health data through this enclosure. " + instead);

    // Holds the host's wording until the test ends, so the Mac's summary has to be made above this
    // line.
    const TestSupport::ScopedWording host(Support::Wording::host);
    const auto onLinux = limitedSummary(usbDrive(asm235cm), notOffered, MountConventions::host());
    // rfind with position 0 matches at the start of the text alone, so this checks how the line
    // begins and leaves its ending open.
    EXPECT_EQ(onLinux.line.rfind("The kernel's own USB storage driver gets no health data through this enclosure.", 0), 0u)
        << onLinux.line;
    EXPECT_EQ(onLinux.readSource.find("Check health"), std::string::npos) << onLinux.readSource;
    EXPECT_FALSE(TestSupport::namesTheMac(onLinux.readSource)) << onLinux.readSource;
}

// A member of a RAID set is never offered Check health, wherever the
// hand-over could take its USB device: no text of it offers one either.
TEST(LimitedSummary, ARAIDMemberIsNotOfferedCheckHealth)
{
    // The second case adds the set's facts to the first. The member flag alone must be enough,
    // since a set may not be found.
    auto member = usbDrive(asm235cm);
    member.isRAIDMember = true;
    auto inSet = member;
    inSet.raid = DriveKit::RAIDInfo{"Raid2TB", "Mirror", "Online", "Online", 2, "disk12"};
    // Everything else speaks for the check: the hand-over is readable and allowed, and a drive
    // with this bridge outside a set is offered it. Only the membership can take the offer away
    // here.
    auto facts = LimitedFacts{macCounters(), true, LimitedCause::noHealthData};
    facts.systemAllowsUSBHandOver = true;
    struct Case {
        const char* name;
        DriveKit::Drive drive;
    };
    for (const auto& c : {Case{"a member whose set was not found", member}, Case{"a member of its set", inSet}}) {
        const auto summary = limitedSummary(c.drive, facts, MountConventions::mac());
        EXPECT_FALSE(summary.offersUSBCheck(true)) << c.name;
        EXPECT_EQ(summary.line.find("Check health"), std::string::npos) << c.name << ": " << summary.line;
        EXPECT_EQ(summary.readSource.find("Check health"), std::string::npos) << c.name << ": " << summary.readSource;
        // The same line as for a drive whose hand-over is not offered, although usbReadable is
        // true.
        EXPECT_EQ(summary.line, "macOS's own USB storage driver gets no health data through this enclosure. Pelloran still "
                                "tracks its read and write errors.")
            << c.name;
    }
}

TEST(LimitedSummary, UnnamedModelsAreSaidToBeNamedAfterTheirVolume)
{
    // This model is the name of a bridge chip, not of a drive, so it counts as not reported and
    // the volume's name, "Work", takes its place.
    const auto hidden = limitedSummary(usbDrive(asm235cm, "ASM1153E USB 3.0"), facts(true), MountConventions::mac());
    EXPECT_EQ(hidden.name, "Work");
    EXPECT_EQ(hidden.model, "Not reported by the enclosure");
    EXPECT_EQ(hidden.readSource.rfind("This enclosure doesn\u2019t report the drive\u2019s model, so Pelloran names it "
                                      "after its volume. Connected over USB",
                                      0),
              0u)
        << hidden.readSource;

    // Outside USB there is no enclosure to speak of: the first sentence blames the drive itself.
    // The order is how it got its name, why there is no health data, then what is watched.
    auto disk = otherDrive(Transport::other, "Generic");
    disk.volumes = {DriveKit::Volume{"disk3s1", std::string("Media"), std::string("/Volumes/Media"), std::nullopt, {}}};
    const auto other = limitedSummary(disk, facts(true), MountConventions::mac());
    EXPECT_EQ(other.readSource, "This drive doesn\u2019t report its model, so Pelloran names it after its volume. macOS "
                                "doesn't report this drive's health. Pelloran watches macOS's error counters for this "
                                "drive, along with its speed and free space.");
}

// An internal SSD whose NVMe read failed joins the other drives, named as any drive.
TEST(LimitedSummary, FailedNVMeReadAndItsCauses)
{
    // The transport is internal NVMe, yet the expected kind is other: without a successful read
    // the drive is not shown as an internal SSD.
    const auto drive = otherDrive(Transport::internalNVMe, "APPLE SSD AP1024Z");
    struct Case {
        LimitedCause cause;
        std::string reason;
    };
    const std::string advice = "Run Pelloran's set-up (tools/start) once: it installs the helper that reads drive health, "
                               "asking for your password.";
    // Only the missing permission can be put right by the user, so only that reason ends with
    // advice. Each reason then opens both the line and the how-read text.
    for (const auto& c : {Case{LimitedCause::noHealthData, "macOS doesn't report this drive's health."},
                          Case{LimitedCause::needsPermission,
                               "Pelloran needs permission to read this drive's health data. " + advice},
                          Case{LimitedCause::notAnswering,
                               "The drive didn't answer when Pelloran asked for its health data."}}) {
        const auto summary = limitedSummary(drive, facts(true, c.cause), MountConventions::mac());
        EXPECT_EQ(summary.kind, DriveSummary::Kind::other);
        EXPECT_EQ(summary.name, "APPLE SSD AP1024Z");
        EXPECT_EQ(summary.id, "disk3");
        EXPECT_EQ(summary.line, c.reason + " Pelloran still tracks its read and write errors.");
        EXPECT_EQ(summary.readSource, c.reason + " Pelloran watches macOS's error counters for this drive, along with its "
                                                 "speed and free space.");
        // None of these may hold a value: no health data was read, so any figure would be
        // invented.
        EXPECT_FALSE(summary.score || summary.lifeLeft || summary.flaggedSignals || summary.readOnly);
        EXPECT_EQ(summary.smartStatus, DriveKit::SMARTStatus::notSupported);
    }
}

TEST(LimitedSummary, ErrorCounterRowsFromWhatTheSystemKeeps)
{
    // A Mac: all four counters, 0 where the driver has none yet.
    DriveKit::IOStats stats;
    // writeRetries is left unset on purpose; its row must still appear, as "0". Comparing whole
    // vectors also fixes the order of the rows.
    stats.readErrors = 3;
    stats.writeErrors = 1;
    stats.readRetries = 7;
    const std::vector<DriveSummaryField> mac{
        {"Read errors", "3", "Since connected", std::string("Read errors")},
        {"Write errors", "1", "Since connected", std::string("Write errors")},
        {"Read retries", "7", "Since connected", std::string("Read retries")},
        {"Write retries", "0", "Since connected", std::string("Write retries")},
    };
    EXPECT_EQ(errorCounterRows(ErrorCounters::of(stats, MountConventions::mac())), mac);
    // Even with no statistics at all, a Mac gives the four rows, each at 0.
    const auto missing = errorCounterRows(ErrorCounters::of(std::nullopt, MountConventions::mac()));
    ASSERT_EQ(missing.size(), 4u);
    for (const auto& row : missing) EXPECT_EQ(row.value, "0");

    // Linux keeps none of the four (absent stays absent, never 0); a SCSI
    // disk's failed commands come as one total.
    DriveKit::IOStats hostStats;
    // Statistics that hold traffic but no error count give no row, the same as having no
    // statistics.
    hostStats.bytesRead = 4096;
    EXPECT_TRUE(errorCounterRows(ErrorCounters::of(hostStats, MountConventions::host())).empty());
    EXPECT_TRUE(errorCounterRows(ErrorCounters::of(std::nullopt, MountConventions::host())).empty());
    hostStats.errors = 12;
    const std::vector<DriveSummaryField> scsi{{"Read and write errors", "12", "Since connected", std::string("Read and write errors")}};
    EXPECT_EQ(errorCounterRows(ErrorCounters::of(hostStats, MountConventions::host())), scsi);
    // Set directly, without conventions: the rows follow from which counts are present, so a lone
    // total of 12 gives the same row as the SCSI disk's.
    ErrorCounters total;
    total.errors = 12;
    EXPECT_EQ(errorCounterRows(total), scsi);
    // With a total of 12 and 2 read errors there is one row, not two: showing both would count the
    // same failures twice.
    total.readErrors = 2;
    EXPECT_EQ(errorCounterRows(total).size(), 1u) << "the directions, when kept, stand for the total";

    // Each count as the locale writes a figure.
    ErrorCounters many;
    many.readErrors = 12'345;
    // 12345 is grouped with a comma in English and a dot in German; in Egyptian Arabic the escapes
    // spell the digits 1 2, the Arabic thousands separator, then 3 4 5.
    for (const auto& [locale, written] : {std::pair<const char*, const char*>{"en_US", "12,345"}, {"de_DE", "12.345"},
                                          {"ar_EG", "\u0661\u0662\u066C\u0663\u0664\u0665"}}) {
        // The rows must be made while this is held, since the figures are written out as text at
        // that moment.
        const TestSupport::ScopedLocale language(locale);
        const auto rows = errorCounterRows(many);
        ASSERT_EQ(rows.size(), 1u) << locale;
        EXPECT_EQ(rows.front().value, written) << locale;
    }
}

// A Linux disk inside the computer without health data (virtio, eMMC): no
// error counts are kept, so nothing claims they are watched.
TEST(LimitedSummary, HostDiskWithoutCountersOrHealthData)
{
    const TestSupport::ScopedWording host(Support::Wording::host);
    auto disk = otherDrive(Transport::other, "Virtual disk");
    disk.bsdName = "vda";
    // The sidebar tag "INT" comes from this flag, as the kind is only other.
    disk.isInternal = true;
    // The hand-over is marked readable, but the disk is not on USB, so no text may mention Check
    // health.
    const auto summary = limitedSummary(disk, LimitedFacts{ErrorCounters::of(std::nullopt, MountConventions::host()), true,
                                                           LimitedCause::noHealthData},
                                        MountConventions::host());
    EXPECT_EQ(summary.kind, DriveSummary::Kind::other);
    EXPECT_TRUE(summary.isInternal);
    EXPECT_EQ(summary.sidebarTag(), "INT");
    EXPECT_EQ(summary.line, "This drive offers no health data to the system. Pelloran still tracks its speed and free space.");
    EXPECT_EQ(summary.readSource,
              "This drive offers no health data to the system. Pelloran watches this drive's speed and free space.");
    EXPECT_TRUE(summary.healthLog.empty());

    auto card = otherDrive(Transport::sdCard, "SD");
    // Default facts hold no counters, so the line drops the "read and write errors" that a Mac's
    // card line promises and keeps speed and free space.
    const auto sd = limitedSummary(card, LimitedFacts{}, MountConventions::host());
    EXPECT_EQ(sd.line, "Pelloran tracks its speed and its free space.");
    EXPECT_EQ(sd.readSource, "The card in this computer's SD reader. SD cards don't share health data with the computer, "
                             "so Pelloran watches its speed and free space.");
}

// A Linux disk that reports no model (virtio, eMMC) is named as the startup
// drive when it holds "/", and never called external when it sits inside.
TEST(LimitedSummary, HostDisksWithoutAModelGetATrueName)
{
    const TestSupport::ScopedWording host(Support::Wording::host);
    // The file system sits on the whole disk, without a partition, so the volume carries the
    // disk's own BSD name. The label is optional because a root file system need not have one.
    const auto root = [](std::optional<std::string> label) {
        return DriveKit::Volume{"vda", std::move(label), std::string("/"), std::string("ext4"), {}};
    };
    // The how-read text says the drive is named after its volume only when it is.
    const std::string afterVolume = "This drive doesn\u2019t report its model, so Pelloran names it after its volume.";
    struct Case {
        const char* name;
        bool internal;
        bool holdsRoot;
        std::optional<std::string> label;
        const char* expected;
        bool namedAfterVolume;
    };
    const Case cases[] = {
        {"the startup disk, by its root file system's label", true, true, "debian", "debian", true},
        {"the startup disk without a label", true, true, std::nullopt, "Internal drive", false},
        {"another disk inside the computer", true, false, std::nullopt, "Internal drive", false},
        {"a disk outside it", false, false, std::nullopt, "External drive", false},
    };
    for (const auto& c : cases) {
        // An empty model stands for a disk that reports none.
        auto disk = otherDrive(Transport::other, "");
        disk.bsdName = "vda";
        disk.isInternal = c.internal;
        disk.hostsBootVolume = c.holdsRoot;
        // The other disks get no volume, so no label can name them and isInternal alone chooses
        // between "Internal drive" and "External drive".
        if (c.holdsRoot) disk.volumes = {root(c.label)};
        const auto summary = limitedSummary(disk, LimitedFacts{}, MountConventions::host());
        EXPECT_EQ(summary.name, c.expected) << c.name;
        // Compared as a yes or no, so the sentence must also be absent when it would be untrue:
        // the label "debian" brings it, while the unlabelled startup disk, named "Internal drive",
        // must not have it.
        EXPECT_EQ(summary.readSource.rfind(afterVolume, 0) == 0, c.namedAfterVolume) << c.name << ": " << summary.readSource;
    }
}
