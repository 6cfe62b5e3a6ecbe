/*
 * Turns readings into complete health documents and checks what ends up in them. Hex pages from
 * the fixtures are parsed into logs and attributes, joined with a hand-made drive into a Source,
 * and passed through built(), which fixes the generator, date and mount conventions so that a run
 * can be repeated. Golden tests compare the JSON with a stored file and read that file back; the
 * others check single fields, often after changing a drive, log or report before the document is
 * built.
 */
#include "DriveKit/document/HealthDocument.h"
#include "DriveKit/document/HealthDocumentSource.h"
#include "DriveKit/document/SerialMask.h"
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/smart/ata/ATAIdentity.h"
#include "Platform/MountConventions.h"
#include "Platform/smart/HexPage.h"

#include "DocumentFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace DriveKit;
using namespace DocumentFixtures;
using Tier = HealthDocument::Tier;
using Method = HealthDocument::Reading::Method;
using Source = HealthDocument::Source;

namespace {

const HealthDocument::Generator generator{"Pelloran", "1.0 (100)"};
// Names follow the Mac's conventions on whatever machine the tests run.
const auto mac = Platform::MountConventions::mac();

std::vector<std::uint8_t> page(const std::string& name)
{
    auto loaded = Platform::HexPage::load(TestSupport::fixturePath("pages/" + name));
    // A page that can't be loaded fails the test but yields an empty vector, so the parser called
    // next gets no bytes.
    EXPECT_TRUE(loaded.ok()) << name;
    return loaded.ok() ? std::move(loaded).value() : std::vector<std::uint8_t>{};
}

Volume mountedVolume(std::string name, std::vector<std::string> roles, std::optional<std::string> mountPoint = std::nullopt)
{
    Volume result;
    result.bsdName = "disk4s1";
    result.name = std::move(name);
    result.roles = std::move(roles);
    result.mountPoint = std::move(mountPoint);
    return result;
}

USBInfo usb(std::int64_t vendorID, std::int64_t productID)
{
    USBInfo info;
    info.vendorID = vendorID;
    info.productID = productID;
    return info;
}

// ---- The four readings of the golden documents.

Drive internalSSD()
{
    Drive drive;
    drive.bsdName = "disk0";
    drive.model = "APPLE SSD AP1024Z";
    drive.sizeBytes = 1'000'555'581'440;
    drive.transport = Transport::internalNVMe;
    drive.isSolidState = true;
    drive.onAppleFabric = true;
    drive.volumes = {mountedVolume("Macintosh HD", {"System"}), mountedVolume("Macintosh HD - Data", {"Data"}, "/System/Volumes/Data"),
                     mountedVolume("Preboot", {"Preboot"}), mountedVolume("Recovery", {"Recovery"}), mountedVolume("VM", {"VM"}),
                     mountedVolume("Update", {"Update"})};
    drive.hostsBootVolume = true;
    return drive;
}

// If parsing fails, the expectation reports it and a default NVMeHealth comes back, because a
// function that returns a value can't use a fatal assertion.
NVMeHealth healthyLog()
{
    const auto log = page("nvme/healthy-log.hex");
    const auto identify = page("nvme/identify.hex");
    auto health = NVMeHealth::parse(log, std::span<const std::uint8_t>(identify));
    EXPECT_TRUE(health.has_value());
    return health.value_or(NVMeHealth{});
}

Drive usbSSD()
{
    Drive drive;
    drive.bsdName = "disk4";
    drive.model = "CT1000MX500SSD1";
    drive.sizeBytes = 1'000'204'886'016;
    drive.transport = Transport::usb;
    drive.isSolidState = true;
    drive.usb = usb(0x174C, 0x55AA);
    // The speed is in bits per second, here 10 Gb/s. The English locale is passed in, so the
    // link's text doesn't follow the running language.
    drive.link = LinkInfo::usb(10'000'000'000, Support::Locale::english());
    drive.volumes = {mountedVolume("EFI", {}), mountedVolume("Backups", {"Backup"}, "/Volumes/Backups")};
    return drive;
}

// The argument is a file prefix: "ssd" reads ata/ssd-data.hex and ata/ssd-thresholds.hex. The span
// only borrows the thresholds, so their vector has to live until parse returns.
std::vector<ATAAttribute> attributes(const std::string& drive)
{
    const auto thresholds = page("ata/" + drive + "-thresholds.hex");
    return ATAAttribute::parse(page("ata/" + drive + "-data.hex"), std::span<const std::uint8_t>(thresholds));
}

Drive usbHardDrive()
{
    Drive drive;
    drive.bsdName = "disk6";
    drive.model = "WDC WD40EFRX-68N32N0";
    drive.sizeBytes = 4'000'787'030'016;
    drive.transport = Transport::usb;
    drive.isSolidState = false;
    drive.usb = usb(0x174C, 0x235C);
    drive.link = LinkInfo::usb(5'000'000'000, Support::Locale::english());
    drive.volumes = {mountedVolume("Archive", {}, "/Volumes/Archive")};
    drive.isRAIDMember = true;
    drive.raid = RAIDInfo{"Archive", "Mirror", "Online", "Online", 2, std::string("disk8")};
    return drive;
}

// Runs the parsed identity, attributes and self-test log through the health rules, giving the
// report that handOver() takes. Callers pass usbHardDrive() to handOver() as well, so report and
// document describe the same drive.
HealthReport handOverReport()
{
    const auto identity = ATAIdentity::parse(page("ata/hdd-identify.hex"));
    EXPECT_TRUE(identity.has_value());
    return HealthRules::evaluate(identity, attributes("hdd"), usbHardDrive(), "ATA SMART over USB",
                                 SelfTest::parseLog(page("ata/selftest-log.hex")));
}

Drive sdCard()
{
    Drive drive;
    drive.bsdName = "disk5";
    drive.model = "SDXC Reader";
    drive.sizeBytes = 63'864'569'856;
    drive.transport = Transport::sdCard;
    drive.volumes = {mountedVolume("NO NAME", {}, "/Volumes/NO NAME")};
    return drive;
}

// The fixed date is what lets a test compare checkedAt and the golden text exactly. Serials come
// out masked unless a test asks for the full one.
HealthDocument built(const Source& source, bool fullSerial = false)
{
    return HealthDocument::make(source, generator, at("2026-03-01T09:30:00Z"), fullSerial, mac);
}

// Compares the document's JSON with a golden file byte for byte. With
// PELLORAN_WRITE_GOLDEN=1 the file is written instead, to be read over before it is committed.
void expectGolden(const HealthDocument& document, const std::string& name)
{
    // A fatal assertion in here leaves this function only and the calling test goes on, so the
    // golden tests call it last.
    const auto text = document.json();
    ASSERT_TRUE(text.ok()) << text.error().description;
    const auto path = TestSupport::fixturePath("documents/" + name);
    // Exactly "1" turns writing on. The return skips the comparison, so such a run passes whatever
    // the text is.
    if (const char* write = std::getenv("PELLORAN_WRITE_GOLDEN"); write && std::string(write) == "1") {
        TestSupport::writeFile(path, text.value());
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const std::string golden = TestSupport::readFile(path);
    // A mismatch is not fatal: the new text is saved in the temporary directory for a diff, and
    // the golden file is still read back below.
    if (golden != text.value()) {
        const auto actual = std::filesystem::temp_directory_path() / (name + ".actual");
        TestSupport::writeFile(actual, text.value());
        ADD_FAILURE() << name << " differs from its golden file; the document written now is at " << actual;
    }
    // The golden text reads back into the same document.
    const auto back = HealthDocument::read(golden);
    ASSERT_TRUE(back.ok()) << back.error().description;
    EXPECT_EQ(back.value(), document);
}

} // namespace

TEST(HealthDocumentBuilder, GoldenNVMeDocument)
{
    TestSupport::ScopedLocale english("en_US");
    const HealthDocument document = built(Source::nvmeReading(healthyLog(), internalSSD()));
    EXPECT_EQ(document.reading.method, Method::nvmeSMART);
    EXPECT_EQ(document.drive.name, "Macintosh HD");
    expectGolden(document, "nvme.json");
}

TEST(HealthDocumentBuilder, GoldenATALiveDocument)
{
    TestSupport::ScopedLocale english("en_US");
    // The SATA speeds are passed in beside the attributes. Of the four golden documents, this is
    // the one built with fullSerial set.
    const auto source = Source::ataLive(attributes("ssd"), SelfTest::parseLog(page("ata/selftest-log.hex")), usbSSD(),
                                        SMARTStatus::verified, SATALink{SATALink::Speed::gen3, SATALink::Speed::gen3});
    const HealthDocument document = built(source, true);
    EXPECT_EQ(document.reading.method, Method::ataSMARTLive);
    expectGolden(document, "ata-live.json");
}

TEST(HealthDocumentBuilder, GoldenHandOverDocument)
{
    TestSupport::ScopedLocale english("en_US");
    HealthDocument document = built(Source::handOver(handOverReport(), usbHardDrive(), SMARTStatus::verified));
    EXPECT_EQ(document.reading.method, Method::ataSMARTHandOver);
    // A caller that has a speed test and a surface scan adds them.
    document.benchmark = HealthDocument::Benchmark::make(at("2026-02-27T18:05:12Z"), 3, 183.449, 176.05, 0.847, 1.25,
                                                         std::string("USB 5 Gb/s"), 450, 6);
    SurfaceScan::Result scan(SurfaceScan::Mode::quick);
    // The scan agrees with the drive: 7,814,037,168 blocks of 512 bytes are the 4,000,787,030,016
    // bytes of usbHardDrive(). One of the 2048 reads failed, and 2047 reads of 524,288 bytes give
    // the 1,073,217,536 bytes read.
    scan.totalBlocks = 7'814'037'168;
    scan.blockSize = 512;
    scan.readsPlanned = 2048;
    scan.readsDone = 2048;
    scan.bytesRead = 1'073'217'536;
    scan.unreadable = {123'456'789};
    scan.failedReads = 1;
    scan.slowReads = 4;
    scan.seconds = 9.87;
    document.surfaceScan = HealthDocument::Scan::from(at("2026-02-28T07:00:00Z"), scan);
    expectGolden(document, "hand-over.json");
}

TEST(HealthDocumentBuilder, GoldenUnreadDocument)
{
    TestSupport::ScopedLocale english("en_US");
    const HealthDocument document = built(Source::unread(sdCard(), SMARTStatus::notSupported));
    EXPECT_EQ(document.reading.method, Method::none);
    expectGolden(document, "unread.json");
}

// With no report there is nothing to judge, so the tier is limited and the score, forecast,
// findings and figures stay empty.
TEST(HealthDocumentBuilder, UnreadSDCard)
{
    TestSupport::ScopedLocale english("en_US");
    const HealthDocument document = built(Source::unread(sdCard(), SMARTStatus::notSupported));
    EXPECT_EQ(document.schemaVersion, 1);
    EXPECT_EQ(document.health.tier, Tier::limited);
    EXPECT_EQ(document.health.line, "SD cards don\u2019t report health data, so there\u2019s no health score.");
    EXPECT_EQ(document.health.title, "SD cards don't report health data.");
    EXPECT_FALSE(document.health.score);
    EXPECT_FALSE(document.health.forecast);
    EXPECT_TRUE(document.health.findings.empty());
    EXPECT_FALSE(document.health.readOnly);
    EXPECT_TRUE(document.selfTests.empty());
    EXPECT_TRUE(document.indicators.empty());
    // The document has a creation date, but no health was read, so there is no time of a check.
    EXPECT_FALSE(document.checkedAt);
    EXPECT_EQ(document.figures, HealthDocument::Figures{});
    EXPECT_FALSE(document.drive.serial);
    EXPECT_FALSE(document.drive.serialMasked);
    EXPECT_FALSE(document.drive.model); // a card reader's name is not a real model
    EXPECT_EQ(document.drive.device, "/dev/disk5");
    EXPECT_EQ(document.drive.connection, "SD card");
    EXPECT_EQ(document.drive.volumes, std::vector<std::string>{"NO NAME"});
    EXPECT_FALSE(document.benchmark);
    EXPECT_FALSE(document.surfaceScan);
}

// The document names a drive as the app does: only Samsung's own series get
// the maker's name back; another maker's model that begins with "SSD " keeps its words.
TEST(HealthDocumentBuilder, NamesTheDriveAsTheAppDoes)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"SSD A400 240GB", "SSD A400"},
        {"SSD 870 QVO 4TB", "Samsung 870 QVO"},
        {"SSD 512", "SSD 512"},
        {"Extreme Portable 1.5 TB", "Extreme Portable"},
    };
    // The drive has a mounted volume called Backups, yet the model gives the name. A trailing
    // capacity such as "1.5 TB" is cut off, but the bare "512" has no unit and stays.
    for (const auto& [model, name] : cases) {
        Drive drive = usbSSD();
        drive.model = model;
        const HealthDocument document = built(Source::unread(drive, SMARTStatus::notSupported));
        EXPECT_EQ(document.drive.name, name) << model;
        EXPECT_EQ(document.drive.model, model) << "the model stays as the drive reports it";
    }
}

// The line depends on the transport and, over USB, on the bridge. Two rows share vendor 0x152D and
// differ in product: 0x0583 counts as an NVMe bridge and gets a reason of its own, 0x0578 doesn't.
// Unknown IDs, or no USB facts at all, get the same line as a SATA bridge.
TEST(HealthDocumentBuilder, LimitedLinesWithoutAReport)
{
    struct Case {
        const char* name;
        Drive drive;
        std::string line;
    };
    Drive internal = internalSSD();
    Drive nvmeBridge = usbSSD();
    nvmeBridge.usb = usb(0x152D, 0x0583);
    Drive sataBridge = usbSSD();
    sataBridge.usb = usb(0x152D, 0x0578);
    Drive unknownBridge = usbSSD();
    unknownBridge.usb = usb(0x1234, 0x5678);
    Drive noUSBFacts = usbSSD();
    noUSBFacts.usb.reset();
    const std::string overUSB = "Pelloran hasn\u2019t read this drive\u2019s health data over USB, so there\u2019s no health score.";
    const std::vector<Case> cases{
        {"internal SSD", internal, "Pelloran couldn\u2019t read this drive\u2019s health data, so there\u2019s no health score."},
        {"NVMe bridge", nvmeBridge,
         "Its USB enclosure has an NVMe bridge, which doesn\u2019t pass the drive\u2019s health data to the Mac, so there\u2019s "
         "no health score."},
        {"SATA bridge", sataBridge, overUSB},
        {"unknown bridge", unknownBridge, overUSB},
        {"no USB facts", noUSBFacts, overUSB},
    };
    for (const auto& c : cases) {
        const HealthDocument document = built(Source::unread(c.drive, SMARTStatus::notSupported));
        EXPECT_EQ(document.health.line, c.line) << c.name;
        EXPECT_EQ(document.health.title, "Limited health info for this drive.") << c.name;
    }
    EXPECT_EQ(built(Source::unread(internal, SMARTStatus::notSupported)).drive.name, "Macintosh HD");
}

TEST(HealthDocumentBuilder, ReportWhoseFindingsAreAllUnknown)
{
    // No attributes at all: the judgement can only say it read nothing.
    const auto source = Source::ataLive({}, {}, usbSSD(), SMARTStatus::notSupported, std::nullopt);
    // An empty attribute list still makes a report, but its verdict is unknown. The document
    // treats that as limited and words the line as for an unread drive, while the score and
    // findings are still copied from the report.
    ASSERT_TRUE(source.report);
    ASSERT_EQ(source.report->verdict(), Verdict::unknown);
    const HealthDocument document = built(source);
    EXPECT_EQ(document.health.tier, Tier::limited);
    EXPECT_EQ(document.health.line, "Pelloran hasn\u2019t read this drive\u2019s health data over USB, so there\u2019s no health score.");
    EXPECT_EQ(document.health.score, source.report->score);
    ASSERT_EQ(document.health.findings.size(), source.report->findings.size());
    EXPECT_EQ(document.health.findings[0], source.report->findings[0].message);
    // A reading took place, so checkedAt is set, to the date that built() passes.
    EXPECT_EQ(document.checkedAt, at("2026-03-01T09:30:00Z"));
}

TEST(HealthDocumentBuilder, RAIDSentenceFollowsAJudgedLineOnly)
{
    Drive member = usbHardDrive();
    // The report is made by hand with 100% of life left, hence "used 0%", and with no findings, so
    // the tier is healthy.
    HealthReport healthy(member, "ATA SMART over USB", "WDC WD40EFRX-68N32N0", std::nullopt, std::nullopt, false, 100,
                         30, 1000, std::nullopt, {}, {});
    HealthDocument document = built(Source::handOver(healthy, member, SMARTStatus::verified));
    EXPECT_EQ(document.health.tier, Tier::healthy);
    EXPECT_EQ(document.health.line,
              "It has used 0% of its rated life. Nothing to do. One of 2 drives in the Archive mirror (RAID 1), which is "
              "online.");

    // The same member with no report: the limited line explains why there is no score, and the
    // RAID sentence isn't added, though the drive is still in the set.
    document = built(Source::unread(member, SMARTStatus::notSupported));
    EXPECT_EQ(document.health.tier, Tier::limited);
    EXPECT_EQ(document.health.line.find("One of"), std::string::npos);
}

TEST(HealthDocumentBuilder, NVMeFiguresComeFromTheLog)
{
    NVMeHealth log = healthyLog();
    // The log is changed before nvmeReading(), so the report is made from the new values and the
    // figures can be traced to these four numbers.
    log.percentageUsed = 3;
    log.availableSpare = 97;
    log.mediaErrors = 2;
    log.unsafeShutdowns = 41;
    auto source = Source::nvmeReading(log, internalSSD());
    // The report's serial differs from the log's, so the test tells which one is used.
    ASSERT_TRUE(source.report);
    source.report->serial = "REPORT0000042";
    ASSERT_NE(log.serial, *source.report->serial);
    const HealthDocument document = built(source);
    EXPECT_EQ(document.figures.lifeUsedPercent, 3);
    EXPECT_EQ(document.figures.lifeLeftPercent, source.report->lifeRemainingPercent);
    EXPECT_EQ(document.figures.sparePercent, 97);
    EXPECT_EQ(document.figures.dataErrors, 2u);
    EXPECT_EQ(document.figures.unsafeShutdowns, 41u);
    EXPECT_EQ(document.figures.powerOnHours, source.report->powerOnHours);
    EXPECT_EQ(document.figures.dataWrittenBytes, source.report->dataWrittenBytes);
    EXPECT_EQ(document.indicators.size(), 7u);
    EXPECT_EQ(document.smartStatus, smartStatusFromCriticalWarning(log.criticalWarning));
    // The report's serial, masked; the log's own is never used.
    EXPECT_EQ(document.drive.serial, "\u2022\u2022\u2022\u20220042");
    EXPECT_NE(document.drive.serial, SerialMask::shown(log.serial, false));
    EXPECT_EQ(built(source, true).drive.serial, "REPORT0000042");
    EXPECT_EQ(document.drive.serialMasked, true);
}

TEST(HealthDocumentBuilder, ATAFiguresComeFromTheReport)
{
    Drive drive = usbSSD();
    // The members go by position, with the attribute ID first and the raw value last. Attribute
    // 198, the offline uncorrectable count, holds 2, and there is no reported uncorrectable count,
    // so dataErrors takes the 2 from here.
    const std::vector<ATAAttribute> withOffline{{198, 0x0030, 100, 100, 0, 2}, {9, 0x0032, 100, 100, 0, 5000}};
    // The serial has a space at both ends and is trimmed before masking: its last four characters
    // are B2C3, where the padded text would end in "2C3 ". The 80 is the life left, from which the
    // document gets 100 - 80 = 20 percent used.
    HealthReport report(drive, "ATA SMART over USB", "CT1000MX500SSD1", std::string(" 2047E4A1B2C3 "), std::string(""),
                        true, 80, 33, 5000, 12'000'000'000u, {}, withOffline);
    report.ata = ATAReadings(withOffline, "CT1000MX500SSD1", std::nullopt, true, drive.sizeBytes);
    ASSERT_EQ(report.ata->offlineUncorrectable, 2u);
    ASSERT_FALSE(report.ata->reportedUncorrectable);

    HealthDocument document = built(Source::handOver(report, drive, SMARTStatus::verified));
    EXPECT_EQ(document.figures.lifeUsedPercent, 20);
    EXPECT_EQ(document.figures.lifeLeftPercent, 80);
    EXPECT_EQ(document.figures.dataErrors, 2u);
    EXPECT_EQ(document.figures.temperatureC, 33);
    EXPECT_EQ(document.figures.powerOnHours, 5000u);
    EXPECT_EQ(document.figures.dataWrittenBytes, 12'000'000'000u);
    EXPECT_FALSE(document.figures.unsafeShutdowns);
    EXPECT_FALSE(document.drive.firmware); // an empty firmware is left out
    EXPECT_EQ(document.drive.serial, "\u2022\u2022\u2022\u2022B2C3");
    EXPECT_EQ(document.drive.serialMasked, true);

    document = built(Source::handOver(report, drive, SMARTStatus::verified), true);
    EXPECT_EQ(document.drive.serial, "2047E4A1B2C3");
    EXPECT_EQ(document.drive.serialMasked, false);

    // Neither uncorrectable count: no data-error figure; an empty model stays empty.
    const std::vector<ATAAttribute> without{{9, 0x0032, 100, 100, 0, 5000}};
    report.model = "";
    // Replacing report.ata is enough to drop the figure, although the report was constructed with
    // attribute 198 in its list.
    report.ata = ATAReadings(without, "", std::nullopt, true, drive.sizeBytes);
    document = built(Source::handOver(report, drive, SMARTStatus::verified));
    EXPECT_FALSE(document.figures.dataErrors);
    EXPECT_EQ(document.drive.model, "");
}

TEST(HealthDocumentBuilder, EverySelfTestIsCopiedInOrder)
{
    const HealthReport report = handOverReport();
    // With fewer runs the order would hardly be tested. The equal sizes asserted below keep the
    // loop's index within both lists.
    ASSERT_GE(report.selfTests.size(), 3u);
    const HealthDocument document = built(Source::handOver(report, usbHardDrive(), SMARTStatus::verified));
    ASSERT_EQ(document.selfTests.size(), report.selfTests.size());
    for (std::size_t i = 0; i < report.selfTests.size(); ++i) {
        EXPECT_EQ(document.selfTests[i], HealthDocument::SelfTestRun::from(report.selfTests[i])) << i;
    }
}

TEST(HealthDocumentBuilder, ATALiveTakesTheGivenSATALink)
{
    // The two speeds differ, so a swap of current and supported would show in sataCurrent. The USB
    // link and its ceiling come from the drive instead.
    const auto source = Source::ataLive(attributes("ssd"), {}, usbSSD(), SMARTStatus::verified,
                                        SATALink{SATALink::Speed::gen2, SATALink::Speed::gen3});
    ASSERT_TRUE(source.report);
    EXPECT_EQ(source.report->sataLink, (SATALink{SATALink::Speed::gen2, SATALink::Speed::gen3}));
    EXPECT_EQ(source.report->source,
              "ATA SMART through macOS's own USB storage driver, read live without unmounting anything.");
    const HealthDocument document = built(source);
    ASSERT_TRUE(document.drive.transferMode);
    EXPECT_EQ(document.drive.transferMode->sataCurrent, sataSpeedName(SATALink::Speed::gen2));
    EXPECT_EQ(document.drive.link, usbSSD().link->current);
    EXPECT_EQ(document.drive.linkCeilingMBps, usbSSD().link->ceilingMBps);

    // Without a SATA link the report is still made, and its sataLink stays empty.
    const auto withoutLink = Source::ataLive(attributes("ssd"), {}, usbSSD(), SMARTStatus::verified, std::nullopt);
    EXPECT_FALSE(withoutLink.report->sataLink);
}
