/*
 * Pins the sentences, titles and names of a health document word for word. Small helpers build a
 * drive, a volume or a finding with a few fields set; the tests hand these to DocumentWording or
 * shownDriveName and compare the text, and one makes whole documents to check the connection word.
 * Some results depend on running state, the locale and the Mac or host wording, which tests set
 * through scoped guards before they call. Mount conventions are passed as an argument instead.
 */
#include "DriveKit/document/DocumentWording.h"
#include "DriveKit/document/HealthDocumentSource.h"
#include "DriveKit/discovery/DriveNaming.h"

#include "Platform/MountConventions.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace DriveKit;
using Tier = HealthDocument::Tier;
using DriveKind = HealthDocument::DriveKind;
using Method = HealthDocument::Reading::Method;

namespace {

Drive drive(Transport transport, std::string model = "Samsung SSD 870 EVO 1TB")
{
    Drive result;
    result.bsdName = "disk4";
    result.model = std::move(model);
    result.sizeBytes = 1'000'204'886'016;
    result.transport = transport;
    return result;
}

// The wording finds the enclosure's bridge chip by the vendor and product IDs, so a test picks an
// NVMe, a SATA or an unknown bridge with two numbers.
Drive usbDrive(std::int64_t vendorID, std::int64_t productID)
{
    Drive result = drive(Transport::usb);
    USBInfo usb;
    usb.vendorID = vendorID;
    usb.productID = productID;
    result.usb = usb;
    return result;
}

Volume volume(std::optional<std::string> name, std::vector<std::string> roles = {},
              std::optional<std::string> mountPoint = std::nullopt)
{
    Volume result;
    result.bsdName = "disk4s1";
    result.name = std::move(name);
    result.roles = std::move(roles);
    result.mountPoint = std::move(mountPoint);
    return result;
}

Finding finding(Verdict verdict, std::string message) { return Finding{verdict, std::move(message), std::nullopt}; }

} // namespace

TEST(DocumentWording, KindOfATransport)
{
    EXPECT_EQ(DocumentWording::kind(Transport::internalNVMe), DriveKind::internalSSD);
    EXPECT_EQ(DocumentWording::kind(Transport::externalNVMe), DriveKind::thunderbolt);
    EXPECT_EQ(DocumentWording::kind(Transport::usb), DriveKind::usb);
    EXPECT_EQ(DocumentWording::kind(Transport::sdCard), DriveKind::sdCard);
    EXPECT_EQ(DocumentWording::kind(Transport::other), DriveKind::other);
}

// Covers what can change a tier's plain title. A failed internal SSD that is read-only is called
// read-only instead of failed, a failing USB drive keeps its tier's title although readOnly is
// true, and the limited tier words SD cards apart from USB drives.
TEST(DocumentWording, Titles)
{
    struct Case {
        Tier tier;
        DriveKind kind;
        bool readOnly;
        const char* title;
    };
    const std::vector<Case> cases{
        {Tier::healthy, DriveKind::usb, false, "This drive is healthy."},
        {Tier::watch, DriveKind::usb, false, "Worth watching."},
        {Tier::warning, DriveKind::usb, false, "This drive needs care."},
        {Tier::failing, DriveKind::usb, true, "This drive needs attention."},
        {Tier::failed, DriveKind::usb, false, "This drive has failed."},
        {Tier::failed, DriveKind::internalSSD, true, "This drive is read-only."},
        {Tier::limited, DriveKind::sdCard, false, "SD cards don't report health data."},
        {Tier::limited, DriveKind::usb, false, "Limited health info for this drive."},
    };
    for (const auto& c : cases) EXPECT_EQ(DocumentWording::title(c.tier, c.kind, c.readOnly), c.title);
}

// Tests how the line under the title is put together. In the watch, warning and failing tiers a
// notable finding takes the place of the rated life and forecast. The healthy tier skips findings
// and joins rated life, forecast and "Nothing to do." The limited tier shows an unknown finding
// or, without one, a general sentence.
TEST(DocumentWording, Lines)
{
    TestSupport::ScopedLocale english("en_US");
    const LifeForecast forecast{5.2, 9.4, LifeForecast::Confidence::medium, false};
    const std::string forecastSentence = DocumentWording::forecastSentence(forecast);
    // The bounds 5.2 and 9.4 years are shown as 5 and 9, joined by an en dash (U+2013).
    EXPECT_EQ(forecastSentence, "5\u20139 years left at your current usage.");

    const std::vector<Finding> oneWatch{finding(Verdict::watch, "Spare capacity has started to shrink (85%).")};
    // The order matters: a warning and a watch stand before the two failing findings, so taking
    // the first notable one would give "First warning." The expected line is "Failing now.": the
    // worst verdict wins, and the earlier entry when two are equal.
    const std::vector<Finding> mixed{
        finding(Verdict::healthy, "Interface note."),
        finding(Verdict::unknown, "The drive returned no SMART attributes."),
        finding(Verdict::warning, "First warning."),
        finding(Verdict::watch, "A watch."),
        finding(Verdict::warning, "Second warning."),
        finding(Verdict::failing, "Failing now."),
        finding(Verdict::failing, "Also failing."),
    };
    // An unknown finding isn't notable for the watch tier, which falls back to the 75% of rated
    // life, but the limited tier shows its message.
    const std::vector<Finding> unknownOnly{finding(Verdict::unknown, "The drive returned no SMART attributes.")};
    struct Case {
        const char* name;
        Tier tier;
        std::optional<std::int64_t> used;
        std::optional<LifeForecast> forecast;
        std::vector<Finding> findings;
        std::string line;
    };
    // The first two rows differ only in tier: the watch line ends with the advice on backups, the
    // warning line doesn't. Neither mentions the 12% used or the forecast, though both are given.
    const std::vector<Case> cases{
        {"watch finding", Tier::watch, 12, forecast, oneWatch,
         "Spare capacity has started to shrink (85%). Keep your backups current."},
        {"warning finding", Tier::warning, 12, forecast, oneWatch, "Spare capacity has started to shrink (85%)."},
        {"the first of the worst", Tier::failing, std::nullopt, std::nullopt, mixed, "Failing now."},
        {"healthy ignores findings", Tier::healthy, 12, std::nullopt, mixed,
         "It has used 12% of its rated life. Nothing to do."},
        {"healthy with a forecast", Tier::healthy, 3, forecast, {},
         "It has used 3% of its rated life. " + forecastSentence + " Nothing to do."},
        {"healthy with nothing known", Tier::healthy, std::nullopt, std::nullopt, {}, "Nothing to do."},
        {"watch without notable findings", Tier::watch, 75, std::nullopt, unknownOnly,
         "It has used 75% of its rated life."},
        {"limited with an unknown finding", Tier::limited, std::nullopt, std::nullopt, unknownOnly,
         "The drive returned no SMART attributes."},
        {"limited with nothing", Tier::limited, std::nullopt, std::nullopt, {},
         "Pelloran couldn't read this drive's health data."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DocumentWording::line(c.tier, c.used, c.forecast, c.findings), c.line) << c.name;
    }
}

// Compares the sentence with the phrase in two parts, the first character and the rest, so the
// test doesn't depend on the words leftPhrase() uses for 0.08 to 0.09 years. A first character
// that has no capital, such as a digit, passes through toupper unchanged.
TEST(DocumentWording, ForecastSentenceCapitalisesOnlyTheFirstCharacter)
{
    TestSupport::ScopedLocale english("en_US");
    const LifeForecast aboutAMonth{0.08, 0.09, LifeForecast::Confidence::low, false};
    const std::string phrase = aboutAMonth.leftPhrase();
    // The checks below need at least one character: substr(1) throws on an empty string.
    ASSERT_FALSE(phrase.empty());
    const std::string sentence = DocumentWording::forecastSentence(aboutAMonth);
    EXPECT_EQ(sentence.substr(1), phrase.substr(1) + " at your current usage.");
    EXPECT_EQ(sentence.substr(0, 1), std::string(1, static_cast<char>(std::toupper(phrase[0]))));
}

// The flag tells whether the enclosure has an NVMe bridge, and for USB it picks between two
// reasons. The SD card and the kinds in the loop are called with true as well and still get their
// own reason, so an NVMe flag doesn't leak into them.
TEST(DocumentWording, LimitedReasons)
{
    EXPECT_EQ(DocumentWording::limitedReason(DriveKind::sdCard, true),
              "SD cards don\u2019t report health data, so there\u2019s no health score.");
    EXPECT_EQ(DocumentWording::limitedReason(DriveKind::usb, true),
              "Its USB enclosure has an NVMe bridge, which doesn\u2019t pass the drive\u2019s health data to the Mac, so "
              "there\u2019s no health score.");
    EXPECT_EQ(DocumentWording::limitedReason(DriveKind::usb, false),
              "Pelloran hasn\u2019t read this drive\u2019s health data over USB, so there\u2019s no health score.");
    for (const auto kind : {DriveKind::internalSSD, DriveKind::thunderbolt, DriveKind::other}) {
        EXPECT_EQ(DocumentWording::limitedReason(kind, true),
                  "Pelloran couldn\u2019t read this drive\u2019s health data, so there\u2019s no health score.");
    }
}

// The sentence begins with a space because it is appended to a finished health line. Mirror and
// Stripe get a fixed wording with the RAID number; another level, such as RAID 5, is used as it
// stands.
TEST(DocumentWording, RAIDSentence)
{
    RAIDInfo mirror{"Work", "Mirror", "Online", "Online", 2, std::string("disk9")};
    EXPECT_EQ(DocumentWording::raidSentence(mirror), " One of 2 drives in the Work mirror (RAID 1), which is online.");
    // The two statuses differ here, and the sentence takes the first: the set is degraded, while
    // the second value, Failed, doesn't appear.
    RAIDInfo stripe{"Scratch", "Stripe", "Degraded", "Failed", 3, std::nullopt};
    EXPECT_EQ(DocumentWording::raidSentence(stripe), " One of 3 drives in the Scratch RAID 0 stripe, which is degraded.");
    // The status is put in lower case beyond ASCII too: U+00C9 becomes U+00E9, which a byte-wise
    // tolower in the C locale would leave alone.
    RAIDInfo other{"Big", "RAID 5", "\u00C9CHEC", "Online", 4, std::nullopt};
    EXPECT_EQ(DocumentWording::raidSentence(other), " One of 4 drives in the Big RAID 5, which is \u00E9chec.");
}

// Under the Mac's conventions an internal NVMe drive is called Macintosh HD even with no volumes
// listed. The USB drive shows how a model is tidied: "SSD 870 1TB" loses "SSD" and the capacity
// and gains the maker's name.
TEST(DocumentWording, Names)
{
    const auto mac = Platform::MountConventions::mac();
    EXPECT_EQ(shownDriveName(drive(Transport::internalNVMe, "APPLE SSD AP1024Z"), mac), "Macintosh HD");
    // A real model, tidied.
    EXPECT_EQ(shownDriveName(drive(Transport::usb, "SSD 870 1TB"), mac), "Samsung 870");
    // A name that is not the model is used as it is, capacity and all.
    Drive card = drive(Transport::sdCard, "SDXC Reader");
    card.volumes = {volume("Holiday 64 GB", {}, "/Volumes/Holiday 64 GB")};
    EXPECT_EQ(shownDriveName(card, mac), "Holiday 64 GB");
}

// Under the host's conventions a drive holding the root file system is named after the volume
// mounted at "/", on NVMe and SATA alike. Without a label there, or without that volume, the
// tidied model is used.
TEST(DocumentWording, NamesOnTheHost)
{
    const auto host = Platform::MountConventions::host();
    struct Case {
        const char* name;
        Drive drive;
        std::string expected;
    };
    Drive labelled = drive(Transport::internalNVMe, "Example NVMe SSD 1TB");
    labelled.hostsBootVolume = true;
    // The EFI volume comes first and has a label too, so expecting "root" shows that the mount
    // point "/" decides, not the order.
    labelled.volumes = {volume("EFI", {}, "/boot/efi"), volume("root", {}, "/")};
    Drive unlabelled = labelled;
    unlabelled.volumes = {volume(std::nullopt, {}, "/")};
    Drive sataRoot = drive(Transport::other);
    sataRoot.hostsBootVolume = true;
    sataRoot.volumes = {volume("debian", {}, "/")};
    Drive second = drive(Transport::internalNVMe, "Example NVMe SSD 2TB");
    const Case cases[] = {
        {"the root file system's label", labelled, "root"},
        {"no label: the model, tidied", unlabelled, "Example NVMe SSD"},
        {"a SATA disk holding /", sataRoot, "debian"},
        {"an internal SSD that does not hold /", second, "Example NVMe SSD"},
    };
    for (const auto& c : cases) EXPECT_EQ(shownDriveName(c.drive, host), c.expected) << c.name;
}

// The document words the connection by the one rule the pages follow, on
// either machine: a drive the device tree places inside the computer is
// Internal whatever kind no other word fits, a card is a card.
TEST(DocumentWording, Connections)
{
    Drive insideOther = drive(Transport::other);
    insideOther.isInternal = true;
    const Drive outsideOther = drive(Transport::other);
    Drive card = drive(Transport::sdCard);
    // The card is marked internal, yet "SD card" is expected: its transport counts before its
    // place. For Transport::other, isInternal decides between Internal and External.
    card.isInternal = true;
    struct Case {
        const char* name;
        Drive drive;
        std::string connection;
    };
    const Case cases[] = {
        {"an internal SATA disk", insideOther, "Internal"},
        {"an other drive outside the computer", outsideOther, "External"},
        {"the internal SSD", drive(Transport::internalNVMe), "Internal"},
        {"an SD card in a built-in reader", card, "SD card"},
        {"USB", drive(Transport::usb), "USB"},
        {"Thunderbolt", drive(Transport::externalNVMe), "Thunderbolt"},
    };
    for (const auto& conventions : {Platform::MountConventions::mac(), Platform::MountConventions::host()}) {
        for (const auto& c : cases) {
            const auto document = HealthDocument::make(HealthDocument::Source::unread(c.drive, SMARTStatus::notSupported),
                                                       {"Pelloran", "1.0"}, Support::Date{}, false, conventions);
            EXPECT_EQ(document.drive.connection, c.connection) << c.name;
        }
    }
}

// Ten volumes go in and four names come out, in their original order. A volume is left out for its
// role (Preboot, VM), for its exact name when it has no role (Recovery, iSCPreboot), or for having
// no name, whether nullopt or empty. A mount point isn't needed: "Macintosh HD" has none and is
// kept.
TEST(DocumentWording, VolumeNames)
{
    Drive internal = drive(Transport::internalNVMe);
    internal.volumes = {
        volume("Macintosh HD", {"System"}),
        volume("Macintosh HD - Data", {"Data"}, "/System/Volumes/Data"),
        volume("Preboot", {"Preboot"}),
        volume("Recovery"),
        volume("Shared", {"VM"}),
        volume(std::nullopt),
        volume(""),
        volume("iSCPreboot"),
        volume("recovery"), // exact comparison: another name
        volume("Work", {"User"}, "/Volumes/Work"),
    };
    EXPECT_EQ(DocumentWording::volumeNames(internal),
              (std::vector<std::string>{"Macintosh HD", "Macintosh HD - Data", "recovery", "Work"}));
}

// Goes through the reading methods and, for Method::none, the reasons why nothing was read. Over
// USB the reason depends on the bridge and on a third argument telling whether the hand-over is
// offered; left out, it counts as offered.
TEST(DocumentWording, ReadingDescriptions)
{
    TestSupport::ScopedLocale english("en_US");
    EXPECT_EQ(DocumentWording::readSource(Method::nvmeSMART, drive(Transport::internalNVMe)),
              "NVMe SMART, read live from the internal SSD.");
    EXPECT_EQ(DocumentWording::readSource(Method::nvmeSMART, drive(Transport::externalNVMe)),
              "NVMe SMART over Thunderbolt, read live without unmounting anything.");
    EXPECT_EQ(DocumentWording::readSource(Method::ataSMARTLive, drive(Transport::usb)),
              "ATA SMART through macOS's own USB storage driver, read live without unmounting anything.");
    EXPECT_EQ(DocumentWording::readSource(Method::ataSMARTHandOver, drive(Transport::usb)),
              "ATA SMART over USB, read through the enclosure's bridge. Pelloran unmounts the drive for a few seconds "
              "while it reads, then macOS mounts it again.");
    EXPECT_EQ(DocumentWording::readSource(Method::none, drive(Transport::sdCard)),
              "The card in the Mac's built-in SD reader. SD cards don't share health data with the Mac.");
    EXPECT_EQ(DocumentWording::readSource(Method::none, drive(Transport::internalNVMe)),
              "macOS doesn't report this drive's health.");
    EXPECT_EQ(DocumentWording::readSource(Method::none, drive(Transport::other)),
              "macOS doesn't report this drive's health.");

    // Shared ending for a SATA bridge, an unknown one, or no USB facts. An NVMe bridge gets
    // another ending, as the hand-over can't read through it.
    const std::string borrow =
        "macOS doesn't read this drive's health itself. The Pelloran app's Check health can: it borrows the drive for "
        "a few seconds.";
    // A known NVMe bridge chip.
    const Drive jmicronNVMe = usbDrive(0x152D, 0x0583);
    // The chip's name is taken from displayName() rather than spelled out, so a new name in the
    // bridge table doesn't break this sentence.
    EXPECT_EQ(DocumentWording::readSource(Method::none, jmicronNVMe),
              "Connected over USB through its " + jmicronNVMe.usb->bridge().displayName() +
                  ". Its enclosure has an NVMe bridge, and Pelloran reads health over USB from SATA drives only.");
    // A known SATA bridge chip.
    const Drive asmediaSATA = usbDrive(0x174C, 0x55AA);
    EXPECT_EQ(DocumentWording::readSource(Method::none, asmediaSATA),
              "Connected over USB through its " + asmediaSATA.usb->bridge().displayName() + ". " + borrow);
    // A maker unknown to the tables: no bridge named.
    EXPECT_EQ(DocumentWording::readSource(Method::none, usbDrive(0x1234, 0x5678)), "Connected over USB. " + borrow);
    // No USB facts at all.
    EXPECT_EQ(DocumentWording::readSource(Method::none, drive(Transport::usb)), "Connected over USB. " + borrow);
    // Where the hand-over is not offered, the document points to no Check health.
    EXPECT_EQ(DocumentWording::readSource(Method::none, asmediaSATA, false),
              "Connected over USB through its " + asmediaSATA.usb->bridge().displayName() +
                  ". macOS's own USB storage driver gets no health data through this enclosure.");
    EXPECT_EQ(DocumentWording::readSource(Method::none, jmicronNVMe, false),
              DocumentWording::readSource(Method::none, jmicronNVMe, true))
        << "an NVMe bridge keeps its own reason";
}

// With the host wording set, "Linux" stands where "macOS" did and "computer" where "Mac" did. The
// hand-over sentence changes its subject too: Pelloran itself mounts the drive again.
TEST(DocumentWording, SentencesOnTheHost)
{
    const TestSupport::ScopedWording onHost(Support::Wording::host);
    // The words are English in any language, as the document is.
    TestSupport::ScopedLocale german("de_DE");
    struct Case {
        Method method;
        Drive drive;
        std::string expected;
    };
    const Case cases[] = {
        {Method::ataSMARTLive, drive(Transport::other),
         "ATA SMART through Linux's own storage driver, read live without unmounting anything."},
        {Method::ataSMARTHandOver, drive(Transport::usb),
         "ATA SMART over USB, read through the enclosure's bridge. Pelloran unmounts the drive for a few seconds while "
         "it reads, then mounts it again."},
        {Method::none, drive(Transport::sdCard),
         "The card in this computer's built-in SD reader. SD cards don't share health data with the computer."},
        {Method::none, drive(Transport::internalNVMe), "Linux doesn't report this drive's health."},
        {Method::none, usbDrive(0x174C, 0x55AA),
         "Connected over USB through its " + usbDrive(0x174C, 0x55AA).usb->bridge().displayName() +
             ". Linux doesn't read this drive's health itself. The Pelloran app's Check health can: it borrows the "
             "drive for a few seconds."},
        // Sentences that never named the Mac are the same on both.
        {Method::nvmeSMART, drive(Transport::internalNVMe), "NVMe SMART, read live from the internal SSD."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DocumentWording::readSource(c.method, c.drive), c.expected) << HealthDocument::text(c.method);
    }
    EXPECT_EQ(DocumentWording::readSource(Method::none, usbDrive(0x174C, 0x55AA), false),
              "Connected over USB through its " + usbDrive(0x174C, 0x55AA).usb->bridge().displayName() +
                  ". The kernel's own USB storage driver gets no health data through this enclosure.");
    EXPECT_EQ(DocumentWording::limitedReason(DriveKind::usb, true),
              "Its USB enclosure has an NVMe bridge, which doesn\u2019t pass the drive\u2019s health data to the computer, "
              "so there\u2019s no health score.");
    EXPECT_EQ(DocumentWording::limitedReason(DriveKind::sdCard, false),
              "SD cards don\u2019t report health data, so there\u2019s no health score.");
}

// The document's own words stay English in any language; the pieces other
// parts word (the forecast's phrase, the RAID set's kind) are in the
// language Pelloran runs in.
TEST(DocumentWording, BorrowedPiecesFollowTheRunningLanguage)
{
    TestSupport::ScopedLocale german("de_DE");
    const LifeForecast forecast{5.2, 9.4, LifeForecast::Confidence::medium, false};
    const std::string phrase = forecast.leftPhrase();
    // Without this check the test could pass on an English phrase and prove nothing about the
    // running language.
    ASSERT_EQ(phrase.find("years"), std::string::npos) << "German words the phrase: " << phrase;
    const std::string sentence = DocumentWording::forecastSentence(forecast);
    EXPECT_EQ(sentence.substr(sentence.size() - std::string(" at your current usage.").size()), " at your current usage.");
    // The first character is left out of the search because forecastSentence() may have
    // capitalised it.
    EXPECT_NE(sentence.find(phrase.substr(1)), std::string::npos) << sentence;

    RAIDInfo stripe{"Scratch", "Stripe", "Degraded", "Failed", 3, std::nullopt};
    const std::string raid = DocumentWording::raidSentence(stripe);
    // rfind with position 0 can match at the start only, so a result of 0 means the sentence
    // begins with these words.
    EXPECT_EQ(raid.rfind(" One of 3 drives in the Scratch ", 0), 0u) << raid;
    EXPECT_NE(raid.find(stripe.levelText()), std::string::npos) << raid;
    EXPECT_NE(stripe.levelText(), "RAID 0 stripe") << "German words the kind";
    EXPECT_EQ(DocumentWording::title(Tier::healthy, DriveKind::usb, false), "This drive is healthy.");
}
