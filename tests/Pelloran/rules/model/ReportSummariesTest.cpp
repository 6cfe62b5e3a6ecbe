/*
 * Checks how a drive and its health reading become the summary that the program shows. Small
 * builders give a healthy baseline drive, NVMe reading and ATA report; the tests change a detail
 * or two and compare the resulting fields. An NVMe reading goes in raw, while ATA data arrives as
 * a finished report. The MountConventions argument selects Mac or host naming. Attribute rows and
 * flagged signals are also tested by themselves, without a summary around them.
 */
#include "Pelloran/rules/model/ReportSummaries.h"

#include "DriveKit/health/HealthRules.h"
#include "DriveKit/smart/ata/ATAFamily.h"
#include "DriveKit/text/LocalFormat.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using DriveKit::Transport;
using Platform::MountConventions;

namespace {

// Volumes, link and boot flag stay unset, so a test that needs one sets it on its own copy. The
// transport decides whether the same model is summarised as the internal SSD or as a Thunderbolt
// drive.
DriveKit::Drive reportedNVMeDrive(Transport transport = Transport::internalNVMe)
{
    DriveKit::Drive drive;
    drive.bsdName = "disk0";
    drive.model = "WD Blue SN5000 2TB";
    drive.sizeBytes = 2'000'398'934'016;
    drive.transport = transport;
    drive.isSolidState = true;
    drive.blockSize = 4096;
    return drive;
}

// The defaults give a reading with nothing to report: no warning bit, 3% used, and spare at 100
// against a threshold of 10. Tests change other fields on the returned object.
DriveKit::NVMeHealth health(std::uint8_t criticalWarning = 0, std::uint8_t percentageUsed = 3)
{
    DriveKit::NVMeHealth h;
    h.criticalWarning = criticalWarning;
    h.temperatureC = 38;
    h.availableSpare = 100;
    h.spareThreshold = 10;
    h.percentageUsed = percentageUsed;
    h.dataUnitsWritten = 40'000'000;
    h.powerOnHours = 4'000;
    h.powerCycles = 500;
    h.model = "WD Blue SN5000 2TB";
    h.serial = "24251B800123";
    h.firmware = "291020WD";
    return h;
}

// The arguments go by position, so their order matters. The 96 comes back in the hand-over test as
// lifeUsed 4 (100 - 96), and the serial comes back as the summary's id.
DriveKit::HealthReport ataReport(const DriveKit::Drive& drive)
{
    DriveKit::HealthReport report(drive, "test", "Samsung SSD 870 EVO 1TB", std::string("S6PTNZ0R"), std::string("SVT02B6Q"),
                                  true, 96, 31, 12'345, 27'000'000'000ULL, {},
                                  {DriveKit::ATAAttribute{5, 0x33, 100, 100, 10, 0},
                                   DriveKit::ATAAttribute{194, 0x22, 69, 52, 0, 31}});
    return report;
}

} // namespace

TEST(ReportSummaries, NVMeSummaryCopiesTheReadingAndItsJudgement)
{
    const auto drive = reportedNVMeDrive();
    const auto reading = health();
    // nvmeSummary takes no report and has to judge the reading itself. Judging it here as well
    // lets life left, score and forecast be compared with the rules' own result, so these three
    // checks survive a change in scoring.
    const auto report = DriveKit::HealthRules::evaluate(reading, drive);
    const auto summary = nvmeSummary(drive, reading, MountConventions::mac());

    EXPECT_EQ(summary.id, "24251B800123");
    EXPECT_EQ(summary.name, "Macintosh HD");
    EXPECT_EQ(summary.model, "WD Blue SN5000 2TB");
    EXPECT_EQ(summary.kind, DriveSummary::Kind::internalSSD);
    EXPECT_EQ(summary.tier, Tier::healthy);
    EXPECT_EQ(summary.title, "Your SSD is healthy.");
    EXPECT_EQ(summary.readSource, "NVMe SMART, read live from the internal SSD.");
    EXPECT_EQ(summary.lifeUsed, 3);
    EXPECT_EQ(summary.spare, 100);
    EXPECT_EQ(summary.dataErrors, 0u);
    EXPECT_EQ(summary.lifeLeft, report.lifeRemainingPercent);
    EXPECT_EQ(summary.score, report.score);
    EXPECT_EQ(summary.forecast, report.forecast);
    // The value must be present although its list is empty: judged with nothing flagged is a
    // different state from no flags at all.
    ASSERT_TRUE(summary.flaggedSignals.has_value());
    EXPECT_TRUE(summary.flaggedSignals->empty());
    EXPECT_EQ(summary.readOnly, false);
    EXPECT_EQ(summary.smartStatus, DriveKit::SMARTStatus::verified);
    EXPECT_FALSE(summary.insight.indicators.empty());
    // Every health-log row keeps its key; the NVMe notes stand beside the rows that have one.
    ASSERT_EQ(summary.healthLog.size(), report.details.size());
    const auto* threshold = DriveSummaryField::first("Available spare threshold", summary.healthLog);
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(threshold->note, "Below this is critical (unless it's 90% or more)");
    EXPECT_EQ(DriveSummaryField::first("Temperature", summary.healthLog)->note, "");
    EXPECT_EQ(DriveSummaryField::first("Critical warning", summary.healthLog)->note, "Any bit set means trouble");
}

// Only some bits mean failure. The failing rows cover 0x01, 0x04, 0x08, 0x10 and 0x20, together
// the mask 0x3D. 0x02 stays verified, and so do the top bits in 0x40 and 0xC0, so a plain test for
// a nonzero byte would get three rows wrong.
TEST(ReportSummaries, NVMeStatusFromTheCriticalWarningByte)
{
    const std::vector<std::pair<std::uint8_t, DriveKit::SMARTStatus>> cases{
        {0x00, DriveKit::SMARTStatus::verified}, {0x02, DriveKit::SMARTStatus::verified},
        {0x40, DriveKit::SMARTStatus::verified}, {0xC0, DriveKit::SMARTStatus::verified},
        {0x01, DriveKit::SMARTStatus::failing},  {0x04, DriveKit::SMARTStatus::failing},
        {0x08, DriveKit::SMARTStatus::failing},  {0x10, DriveKit::SMARTStatus::failing},
        {0x20, DriveKit::SMARTStatus::failing},
    };
    for (const auto& [byte, status] : cases) {
        // The byte is streamed as an int because a std::uint8_t would print as a character.
        EXPECT_EQ(nvmeSummary(reportedNVMeDrive(), health(byte), MountConventions::mac()).smartStatus, status) << int(byte);
    }
}

TEST(ReportSummaries, NVMeEdgeCases)
{
    // Percentage used can pass 100 on a drive worn beyond its rating, and the summary must hand on
    // 120 without clamping it.
    EXPECT_EQ(nvmeSummary(reportedNVMeDrive(), health(0, 120), MountConventions::mac()).lifeUsed, 120);

    auto noSerial = health();
    noSerial.serial = "";
    // Without a serial the id falls back to bsdName, so it is never left empty here.
    EXPECT_EQ(nvmeSummary(reportedNVMeDrive(), noSerial, MountConventions::mac()).id, "disk0");

    auto thunderbolt = reportedNVMeDrive(Transport::externalNVMe);
    const auto unlinked = nvmeSummary(thunderbolt, health(), MountConventions::mac());
    EXPECT_EQ(unlinked.kind, DriveSummary::Kind::thunderbolt);
    EXPECT_EQ(unlinked.name, "WD Blue SN5000");
    EXPECT_EQ(unlinked.title, "This drive is healthy.");
    EXPECT_EQ(unlinked.readSource, "NVMe SMART over Thunderbolt, read live without unmounting anything.");
    EXPECT_FALSE(unlinked.link || unlinked.linkNote || unlinked.ceilingMBps);

    // The second text is the link the drive could use, and the last number comes back as
    // ceilingMBps. Both texts begin with PCIe, so the note drops that word and keeps only the
    // version and lanes.
    thunderbolt.link = DriveKit::LinkInfo{"PCIe 3.0 \u00D72", std::string("PCIe 4.0 \u00D74"), std::nullopt, 1674};
    const auto linked = nvmeSummary(thunderbolt, health(), MountConventions::mac());
    EXPECT_EQ(linked.link, "PCIe 3.0 \u00D72");
    EXPECT_EQ(linked.ceilingMBps, 1674);
    EXPECT_EQ(linked.linkNote, "Supports " + DriveKit::LocalFormat::code("4.0 \u00D74"));

    // The current link is still a PCIe one, so the two texts no longer share a first word and the
    // note must keep the supported link whole.
    thunderbolt.link->capable = "SATA 6 Gb/s";
    EXPECT_EQ(nvmeSummary(thunderbolt, health(), MountConventions::mac()).linkNote,
              "Supports " + DriveKit::LocalFormat::code("SATA 6 Gb/s"));
}

// The machine's startup disk: a Mac calls its internal SSD Macintosh HD; this
// Linux computer names the drive holding "/" by its root file system's label,
// else by its model, and any other internal NVMe drive like any drive.
TEST(ReportSummaries, StartupDiskNameFollowsTheMachine)
{
    // Three drives for three ways to a name on the host: a labelled root volume, the same volume
    // without its label, and an internal drive that holds no root. The label is reset on a copy,
    // so root keeps "fedora".
    auto root = reportedNVMeDrive();
    root.hostsBootVolume = true;
    root.volumes = {DriveKit::Volume{"nvme0n1p2", std::string("fedora"), std::string("/"), std::string("btrfs"), {}}};
    auto unlabelled = root;
    unlabelled.volumes[0].name.reset();
    auto second = reportedNVMeDrive();
    second.model = "Samsung SSD 980 PRO 1TB";

    EXPECT_EQ(nvmeSummary(root, health(), MountConventions::mac()).name, "Macintosh HD");
    EXPECT_EQ(nvmeSummary(root, health(), MountConventions::host()).name, "fedora");
    EXPECT_EQ(nvmeSummary(unlabelled, health(), MountConventions::host()).name, "WD Blue SN5000");
    EXPECT_EQ(nvmeSummary(second, health(), MountConventions::host()).name, "Samsung SSD 980 PRO");
}

// One report is taken through stages whose order counts: the loop fills report.ata, the checks
// after it use what the last case left there (spare 97 among it), and the final part clears it.
TEST(ReportSummaries, HandOverSummaryOfAnATAReport)
{
    DriveKit::Drive drive;
    drive.bsdName = "disk6";
    drive.model = "SSD 870 EVO 1TB";
    drive.sizeBytes = 1'000'204'886'016;
    drive.transport = Transport::usb;
    auto report = ataReport(drive);
    // A passed self-test is put in so that the empty list expected below shows it was left out,
    // not that there was none.
    report.selfTests = {DriveKit::SelfTest::Entry{1, DriveKit::SelfTest::Outcome::passed, 100, std::nullopt}};
    DriveKit::ATAReadings readings({}, "Samsung SSD 870 EVO 1TB", std::nullopt, true, drive.sizeBytes);

    // dataErrors adds the two counters, and one absent counter counts as nothing: 2 and 3 give 5,
    // absent and 3 give 3. With both absent the sum is absent too, not 0. UINT64_MAX + 3 would
    // wrap round to 2, so the sum has to stop at UINT64_MAX.
    struct Case {
        const char* name;
        std::optional<std::uint64_t> reported;
        std::optional<std::uint64_t> offline;
        std::optional<std::uint64_t> expected;
    };
    for (const auto& c : {Case{"only offline", std::nullopt, 3, 3}, Case{"both", 2, 3, 5},
                          Case{"neither", std::nullopt, std::nullopt, std::nullopt},
                          Case{"saturating", UINT64_MAX, 3, UINT64_MAX}}) {
        readings.reportedUncorrectable = c.reported;
        readings.offlineUncorrectable = c.offline;
        readings.spare = 97;
        report.ata = readings;
        EXPECT_EQ(ataSummary(drive, report, std::nullopt, MountConventions::mac()).dataErrors, c.expected) << c.name;
    }

    const auto summary = ataSummary(drive, report, std::nullopt, MountConventions::mac());
    EXPECT_EQ(summary.kind, DriveSummary::Kind::usb);
    // drive.model lacks the brand, which the report and the readings carry, and the name must show
    // it. The word SSD and the capacity are dropped.
    EXPECT_EQ(summary.name, "Samsung 870 EVO");
    EXPECT_EQ(summary.id, "S6PTNZ0R");
    EXPECT_EQ(summary.lifeUsed, 4);
    EXPECT_EQ(summary.spare, 97);
    EXPECT_EQ(summary.readSource,
              "ATA SMART over USB, read through the enclosure's bridge. Pelloran unmounts the drive for a few seconds "
              "while it reads, then macOS mounts it again.");
    // A hand-over summary shows none of the report's self-tests; its status
    // is the one its data gives (reallocated sectors above their threshold).
    EXPECT_TRUE(summary.selfTests.empty());
    EXPECT_FALSE(summary.liveUSBHealth);
    EXPECT_EQ(summary.smartStatus, DriveKit::SMARTStatus::verified);
    EXPECT_EQ(ataSummary(drive, report, std::string("read live"), MountConventions::mac()).smartStatus,
              DriveKit::SMARTStatus::notSupported)
        << "read through the system, the system's answer is taken where it is read";
    // The log lists the attributes the drive reported, whatever the report's
    // details (an ATA judgement leaves them empty).
    EXPECT_TRUE(report.details.empty());
    EXPECT_EQ(summary.healthLog, ataLogRows(report.attributes, {}));
    EXPECT_EQ(summary.healthLog.size(), 2u);

    // Without the ATA readings, spare and data errors have no source, so both must be absent
    // instead of 0. A read source passed by the caller is used word for word in place of the built
    // text.
    report.ata.reset();
    const auto bare = ataSummary(drive, report, std::string("Read some other way."), MountConventions::mac());
    EXPECT_FALSE(bare.spare || bare.dataErrors);
    EXPECT_EQ(bare.readSource, "Read some other way.");
}

// An ATA drive's log: one row per attribute, in the order the drive gave
// them, a second copy of one included. Each raw value reads as the rules
// read it: a counter in the bits they count (vendor data sits above), a
// temperature in degrees with the range a drive packs beside it, and only
// a value no rule reads, or one the drive's family gives another meaning,
// as its whole 48 bits.
TEST(ReportSummaries, ATALogRowsArePerAttribute)
{
    // An attribute is given as id, flags, current, worst, threshold and raw value. Bit 0 of the
    // flags adds the pre-failure note: 0x33 and 0x01 have it, while 0x32, 0x22 and 0x00 do not.
    // The row's last text uses the id alone, even where the first carries a name.
    struct Case {
        DriveKit::ATAAttribute attribute;
        DriveSummary::Field row;
    };
    // Counters drop what sits at bit 32 and above: 0x1'0000'0042 reads as 0x42, which is 66.
    // Temperatures take the degrees from the lowest byte and the range from the two 16-bit words
    // above it: 0x34'0012'0021 gives 33, then 18 and 52. In 0x50'0040'0024 the words say 64 to 80,
    // which cannot enclose 36 degrees, so no range is shown.
    const std::vector<Case> cases{
        {{5, 0x33, 100, 100, 10, 0},
         {"5 Reallocated Sectors", "0", "Current 100 \u00B7 worst 100 \u00B7 threshold 10 \u00B7 pre-failure", "Attribute 5"}},
        {{5, 0x33, 100, 100, 10, 0x1'0000'0042},
         {"5 Reallocated Sectors", "66", "Current 100 \u00B7 worst 100 \u00B7 threshold 10 \u00B7 pre-failure", "Attribute 5"}},
        {{9, 0x32, 93, 93, 0, 0x3'0000'7530},
         {"9 Power-On Hours", "30,000", "Current 93 \u00B7 worst 93 \u00B7 threshold 0", "Attribute 9"}},
        {{197, 0x32, 100, 100, 0, 0x2'0000'0003},
         {"197 Pending Sectors", "3", "Current 100 \u00B7 worst 100 \u00B7 threshold 0", "Attribute 197"}},
        {{194, 0x22, 67, 48, 0, 0x34'0012'0021},
         {"194 Temperature", "33\u00A0\u00B0C (lowest 18\u00A0\u00B0C, highest 52\u00A0\u00B0C)", "Current 67 \u00B7 worst 48 \u00B7 threshold 0",
          "Attribute 194"}},
        // Highest first, as some drives keep them.
        {{194, 0x22, 67, 48, 0, 0x12'0034'0021},
         {"194 Temperature", "33\u00A0\u00B0C (lowest 18\u00A0\u00B0C, highest 52\u00A0\u00B0C)", "Current 67 \u00B7 worst 48 \u00B7 threshold 0",
          "Attribute 194"}},
        // No range packed, or bytes that cannot be one: the degrees alone.
        {{190, 0x22, 64, 45, 0, 0x24}, {"190 Airflow Temperature", "36\u00A0\u00B0C", "Current 64 \u00B7 worst 45 \u00B7 threshold 0", "Attribute 190"}},
        {{194, 0x22, 64, 45, 0, 0x0101'0001'0024},
         {"194 Temperature", "36\u00A0\u00B0C", "Current 64 \u00B7 worst 45 \u00B7 threshold 0", "Attribute 194"}},
        {{194, 0x22, 64, 45, 0, 0x50'0040'0024},
         {"194 Temperature", "36\u00A0\u00B0C", "Current 64 \u00B7 worst 45 \u00B7 threshold 0", "Attribute 194"}},
        // A temperature byte of 0 is no temperature: the rules read nothing.
        {{194, 0x22, 64, 45, 0, 0x32'0000'0000},
         {"194 Temperature", "214,748,364,800", "Current 64 \u00B7 worst 45 \u00B7 threshold 0", "Attribute 194"}},
        {{230, 0x00, 253, 253, 0, 0x1'0000'0001},
         {"Attribute 230", "4,294,967,297", "Current 253 \u00B7 worst 253 \u00B7 threshold 0", "Attribute 230"}},
        {{5, 0x01, 9, 9, 10, 1'500},
         {"5 Reallocated Sectors", "1,500", "Current 9 \u00B7 worst 9 \u00B7 threshold 10 \u00B7 pre-failure", "Attribute 5"}},
    };
    std::vector<DriveKit::ATAAttribute> attributes;
    std::vector<DriveSummary::Field> expected;
    // The cases go through in one call, so the comparison also covers their order and the repeated
    // ids.
    for (const auto& c : cases) {
        attributes.push_back(c.attribute);
        expected.push_back(c.row);
    }
    EXPECT_EQ(ataLogRows(attributes, {}), expected);
    EXPECT_TRUE(ataLogRows({}, {}).empty());

    // A drive whose family reads 197 as something else: no rule counts it.
    const DriveKit::ATAAttribute other{197, 0x32, 100, 100, 0, 0x2'0000'0003};
    // The preset's ignored set replaces the empty one used above. With 197 in it, 0x2'0000'0003 is
    // printed whole, 2 x 4,294,967,296 + 3 = 8,589,934,595, where the earlier case read 3.
    const auto& phison = DriveKit::ATAFamily::preset(DriveKit::ATAFamily::Kind::phison).ignored;
    ASSERT_TRUE(phison.contains(197));
    EXPECT_EQ(ataLogRows({other}, phison).front().value, "8,589,934,595");
}

TEST(ReportSummaries, HandOverReadSourceOnTheHost)
{
    // The wording is set separately from the mount conventions, so both are put on host here. The
    // text then says "the system" where the Mac text says macOS; the rest is the same.
    const TestSupport::ScopedWording host(Support::Wording::host);
    DriveKit::Drive drive;
    drive.bsdName = "sdc";
    drive.model = "Crucial MX500";
    drive.transport = Transport::usb;
    EXPECT_EQ(ataSummary(drive, ataReport(drive), std::nullopt, MountConventions::host()).readSource,
              "ATA SMART over USB, read through the enclosure's bridge. Pelloran unmounts the drive for a few seconds "
              "while it reads, then the system mounts it again.");
}

// The result has spare before temp although temp comes first in the input, and the second spare
// finding adds nothing. Healthy and unknown findings raise no flag, and one without a signal has
// no name to give. The selfTest and drive signals are left out even though their verdicts are
// failing and failed.
TEST(ReportSummaries, FlaggedSignalsInTheirFixedOrder)
{
    using DriveKit::Finding;
    using DriveKit::Verdict;
    using Signal = Finding::Signal;
    const std::vector<Finding> findings{
        {Verdict::warning, "temp", Signal::temp},     {Verdict::healthy, "life ok", Signal::life},
        {Verdict::watch, "spare", Signal::spare},     {Verdict::unknown, "errors?", Signal::errors},
        {Verdict::failing, "self-test", Signal::selfTest}, {Verdict::watch, "no signal", std::nullopt},
        {Verdict::watch, "spare again", Signal::spare}, {Verdict::failed, "drive", Signal::drive},
    };
    EXPECT_EQ(flaggedSignals(findings), (std::vector<std::string>{"spare", "temp"}));
    EXPECT_TRUE(flaggedSignals({}).empty());
}

