/*
 * Tests how a report derives its overall verdict from its findings, and what a newly built report
 * holds. The first test builds reports that differ only in their verdicts; the second fills the
 * constructor with distinct values, reads them back, and then changes a copy.
 */
#include "DriveKit/health/HealthReport.h"

#include "HealthFixtures.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using namespace HealthFixtures;

namespace {

// Message, signal and all other report data stay the same, so a different result can only come
// from the list of verdicts.
HealthReport reportWith(const std::vector<Verdict>& verdicts)
{
    std::vector<Finding> findings;
    for (const auto verdict : verdicts) findings.push_back({verdict, "finding", std::nullopt});
    return HealthReport(drive("m", 1), "test", "m", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, std::move(findings), {});
}

} // namespace

TEST(HealthReport, VerdictRule)
{
    using V = Verdict;
    // The most serious verdict wins wherever it stands in the list: watch, failing, warning gives
    // failing. Unknown decides only when nothing else is present, and an empty list counts as
    // healthy.
    const std::pair<std::vector<Verdict>, Verdict> cases[] = {
        {{}, V::healthy},
        {{V::unknown}, V::unknown},
        {{V::unknown, V::unknown}, V::unknown},
        {{V::unknown, V::watch}, V::watch},
        {{V::failed, V::unknown, V::warning}, V::failed},
        {{V::healthy, V::unknown}, V::healthy}, // a note keeps an otherwise unjudged report healthy
        {{V::healthy}, V::healthy},
        {{V::watch, V::failing, V::warning}, V::failing},
        {{V::warning, V::watch}, V::warning},
    };
    for (const auto& [verdicts, expected] : cases) {
        // Verdicts are traced as their raw numbers, to tell which row failed.
        std::string trace;
        for (const auto verdict : verdicts) trace += std::to_string(verdictRawValue(verdict)) + " ";
        EXPECT_EQ(reportWith(verdicts).verdict(), expected) << "findings: " << trace;
    }
}

TEST(HealthReport, ConstructionAndDefaults)
{
    Finding note{Verdict::healthy, "note", Finding::Signal::connection};
    // The arguments are positional and several are plain numbers, so each gets its own value:
    // swapping 80 and 41, for instance, would show up in the checks below.
    const HealthReport report(drive("Model", 500), "ATA", "Model", "SER", "FW", true, 80, 41, 1000u, 2000u, {note},
                              {ATAAttribute{9, 0x32, 100, 100, 0, 1000}});
    EXPECT_EQ(report.drive.model, "Model");
    EXPECT_EQ(report.source, "ATA");
    EXPECT_EQ(report.serial, "SER");
    EXPECT_EQ(report.firmware, "FW");
    EXPECT_EQ(report.isSSD, true);
    EXPECT_EQ(report.lifeRemainingPercent, 80);
    EXPECT_EQ(report.temperatureC, 41);
    EXPECT_EQ(report.powerOnHours, 1000u);
    EXPECT_EQ(report.dataWrittenBytes, 2000u);
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.attributes.size(), 1u);
    // From here on the fields were not passed to the constructor, so these lines fix their
    // defaults.
    EXPECT_TRUE(report.details.empty());
    EXPECT_EQ(report.score, std::nullopt);
    EXPECT_EQ(report.forecast, std::nullopt);
    EXPECT_TRUE(report.selfTests.empty());
    EXPECT_FALSE(report.isReadOnly);
    EXPECT_FALSE(report.ata);
    EXPECT_FALSE(report.sataLink);

    // A copy is the caller's own.
    HealthReport copy = report;
    // The verdict follows the findings as they are when it is asked for: adding a failed one turns
    // the copy to failed, while the original keeps its single finding and stays healthy.
    copy.findings.push_back({Verdict::failed, "x", std::nullopt});
    copy.score = 5;
    EXPECT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.verdict(), Verdict::healthy);
    EXPECT_EQ(copy.verdict(), Verdict::failed);
}
