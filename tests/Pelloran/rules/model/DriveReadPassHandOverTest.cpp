#include "Pelloran/rules/model/DriveReadPass.h"

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/smart/ata/ATASMARTLib.h"

#include "ReadPassMachines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Pelloran;
using namespace ReadPassMachines;

namespace {

// The report a hand-over read from the first discovered drive of the machine.
DriveKit::HealthReport handOverReport(const nlohmann::json& machine)
{
    const auto drives = DriveKit::Discovery::allDrives(services(machineText(machine)).tree->snapshot());
    EXPECT_EQ(drives.size(), 1u);
    const std::vector<DriveKit::Finding> findings{
        {DriveKit::Verdict::watch, "Spare capacity has started to shrink (85%).", DriveKit::Finding::Signal::spare}};
    DriveKit::HealthReport report(drives.at(0), "hand-over", "Samsung SSD 870 EVO 1TB", std::string("S6PTNZ0R"),
                                  std::string("SVT02B6Q"), true, 85, 33, 9000, 27'000'000'000ULL, findings, {});
    report.score = 88;
    return report;
}

} // namespace

// A report reaches only the drive it was read from. A second drive of the
// same model and size plugged into the same port (or the same drive plugged
// in again) has the same USB key but is another attachment: it is treated as
// never handed over, and the report is dropped once its drive is gone.
TEST(DriveReadPass, HandOverReportsReachOnlyTheDriveTheyWereReadFrom)
{
    const auto first = usbMachine(4294980001);
    const auto report = handOverReport(first);
    const USBReports reports{{"34603008-1000204886016", report}};

    for (const bool live : {false, true}) {
        const auto result = DriveReadPass(services(machineText(first))).run(reports, live);
        ASSERT_EQ(result.summaries.size(), 1u);
        const auto& read = result.summaries[0];
        EXPECT_EQ(read.tier, Tier::watch) << "a stored report wins, live reads allowed or not";
        EXPECT_EQ(read.id, "S6PTNZ0R");
        EXPECT_EQ(read.line, "Spare capacity has started to shrink (85%). Keep your backups current.");
        EXPECT_EQ(read.usbKey, "34603008-1000204886016");
        EXPECT_TRUE(result.staleReportKeys.empty());
    }

    const auto swapped = DriveReadPass(services(machineText(usbMachine(4294980777)))).run(reports, false);
    ASSERT_EQ(swapped.summaries.size(), 1u);
    EXPECT_EQ(swapped.summaries[0].usbKey, "34603008-1000204886016");
    EXPECT_EQ(swapped.summaries[0].tier, Tier::limited);
    EXPECT_EQ(swapped.summaries[0].id, "disk6");
    EXPECT_EQ(swapped.staleReportKeys, (std::vector<std::string>{"34603008-1000204886016"}));

    const auto gone = DriveReadPass(services(machineText(emptyMachine()))).run(reports, true);
    EXPECT_TRUE(gone.summaries.empty());
    EXPECT_EQ(gone.staleReportKeys, (std::vector<std::string>{"34603008-1000204886016"}));

    // The rule itself: same key, same attachment, and USB facts on both sides.
    auto drive = report.drive;
    EXPECT_TRUE(handOverReportBelongsTo(report, drive));
    drive.sizeBytes += 512;
    EXPECT_FALSE(handOverReportBelongsTo(report, drive)) << "another key";
    drive = report.drive;
    drive.usb->registryID = 0;
    EXPECT_FALSE(handOverReportBelongsTo(report, drive)) << "an attachment that cannot be told";
    drive.usb.reset();
    EXPECT_FALSE(handOverReportBelongsTo(report, drive)) << "no USB facts";
}

// A drive that did not come back after its hand-over is still the drive its
// check just read: while it is away the pass lists it from that report,
// nothing of it mounted and nothing read anew. Back, it is read as ever.
TEST(DriveReadPass, ADriveAwayAfterItsHandOverIsListedFromItsReport)
{
    const auto machine = usbMachine(4294980001);
    const auto report = handOverReport(machine);
    const std::string key = "34603008-1000204886016";
    const USBReports reports{{key, report}};
    DriveReadPass::Options away;
    away.awayAfterHandOver = {key};

    const auto gone = DriveReadPass(services(machineText(emptyMachine()))).run(reports, true, away);
    ASSERT_EQ(gone.summaries.size(), 1u);
    const auto& kept = gone.summaries[0];
    EXPECT_EQ(kept.tier, Tier::watch) << "as its check read it";
    EXPECT_EQ(kept.id, "S6PTNZ0R");
    EXPECT_EQ(kept.usbKey, key);
    EXPECT_FALSE(kept.mountPoint.has_value());
    for (const auto& volume : kept.volumes) EXPECT_TRUE(volume.mountPoint.empty()) << volume.mountPoint;
    EXPECT_EQ(gone.unread, std::vector<std::string>{kept.id}) << "no hourly reading of a drive not read";
    EXPECT_EQ(gone.staleReportKeys, std::vector<std::string>{key});

    const struct {
        const char* name;
        nlohmann::json machine;
        USBReports reports;
        DriveReadPass::Options options;
        std::vector<std::string> ids;
        std::size_t unread;
    } cases[] = {
        {"back in its port", machine, reports, away, {"S6PTNZ0R"}, 0},
        {"away without a report", emptyMachine(), {}, away, {}, 0},
        {"gone, not away from a hand-over", emptyMachine(), reports, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = DriveReadPass(services(machineText(c.machine))).run(c.reports, true, c.options);
        std::vector<std::string> ids;
        for (const auto& summary : result.summaries) ids.push_back(summary.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(result.unread.size(), c.unread);
    }
}

// The S.M.A.R.T. status of a drive read over the hand-over follows the data
// its report holds, where the system gives no verdict: attached, and away
// after its hand-over alike, with the Health-data row saying the same.
TEST(DriveReadPass, TheSMARTStatusOfAHandOverReportFollowsItsData)
{
    const auto machine = usbMachine(4294980001);
    const std::string key = "34603008-1000204886016";
    DriveReadPass::Options away;
    away.awayAfterHandOver = {key};
    const auto statusRow = [](const DriveSummary& summary) {
        for (const auto& field : summary.insight.general) {
            if (field.label == "S.M.A.R.T. status") return field.value;
        }
        return std::string("(none)");
    };
    struct Case {
        const char* what;
        std::vector<DriveKit::ATAAttribute> attributes;
        DriveKit::SMARTStatus status;
    };
    const std::vector<Case> cases{
        {"thresholds, none crossed", {{5, 0x33, 200, 200, 140, 0}, {9, 0x32, 60, 60, 0, 30000}},
         DriveKit::SMARTStatus::verified},
        {"a pre-failure attribute past its threshold", {{5, 0x33, 100, 100, 140, 900}}, DriveKit::SMARTStatus::failing},
        {"no data to judge", {}, DriveKit::SMARTStatus::notSupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto report = handOverReport(machine);
        report.attributes = c.attributes;
        const USBReports reports{{key, report}};
        const auto attached = DriveReadPass(services(machineText(machine))).run(reports, true);
        const auto kept = DriveReadPass(services(machineText(emptyMachine()))).run(reports, true, away);
        for (const auto* result : {&attached, &kept}) {
            ASSERT_EQ(result->summaries.size(), 1u);
            const auto& summary = result->summaries[0];
            EXPECT_EQ(summary.smartStatus, c.status);
            EXPECT_EQ(statusRow(summary), DriveKit::smartStatusLabel(c.status));
            if (c.status == DriveKit::SMARTStatus::failing) {
                EXPECT_EQ(summary.tier, Tier::failing);
            }
        }
    }
}
