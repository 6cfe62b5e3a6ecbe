/*
 * Checks the indicator rows, each a label, a value text, a status and an optional percentage, that
 * a document shows for a drive. NVMe rows are built straight from a health log, while ATA rows
 * come from a report that HealthRules::evaluate has made, so those tests cover the judgement and
 * the row builder together. Helpers give healthy input that a case then alters, and rows are
 * looked up by label except where their order matters. Tests that compare grouped numbers set an
 * English locale before building rows.
 */
#include "DriveKit/document/HealthDocument.h"
#include "DriveKit/health/HealthReport.h"
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"
#include "DriveKit/text/HealthText.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace DriveKit;
using Indicator = HealthDocument::Indicator;
using Status = Indicator::Status;

namespace DriveKit {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of the row type. Without it a failed comparison would print the row as raw bytes.
inline void PrintTo(const HealthDocument::Indicator& row, std::ostream* out)
{
    *out << "{\"" << row.label << "\", \"" << row.value << "\", " << HealthDocument::text(row.status) << ", "
         << (row.percent ? std::to_string(*row.percent) : "none") << "}";
}
} // namespace DriveKit

namespace {

// Takes the name from the library, so an expected label for a row named after its attribute
// follows the library's own naming.
std::string attributeName(std::uint8_t id)
{
    ATAAttribute attribute;
    attribute.id = id;
    return attribute.name();
}

// A healthy log as the starting point: 3 percent used leaves 97 percent of life, the spare of 100
// is well over its threshold of 10, and no warning bit is set. Tests change single fields of their
// own copy.
NVMeHealth log()
{
    NVMeHealth health;
    health.criticalWarning = 0;
    health.temperatureC = 38;
    health.availableSpare = 100;
    health.spareThreshold = 10;
    health.percentageUsed = 3;
    health.mediaErrors = 0;
    health.unsafeShutdowns = 1204;
    health.errorLogEntries = 12;
    return health;
}

// Returns a reference into the vector passed in, so the result must not outlive it. Calls on a
// temporary vector are fine as long as the row is used within the same expression. A missing label
// records a failure and returns a static placeholder, so the test goes on without a dangling
// reference. With repeated labels the first row wins.
const Indicator& row(const std::vector<Indicator>& rows, const std::string& label)
{
    static const Indicator missing{"<missing>", "", Status::info, std::nullopt};
    for (const auto& candidate : rows) {
        if (candidate.label == label) return candidate;
    }
    ADD_FAILURE() << "no row " << label;
    return missing;
}

// Asks for a row without recording a failure, which row() would do, so that a test can expect its
// absence.
bool hasRow(const std::vector<Indicator>& rows, const std::string& label)
{
    return std::any_of(rows.begin(), rows.end(), [&](const Indicator& r) { return r.label == label; });
}

// The normalized value is stored twice, in the third and fourth members. Bit 0 of the flags marks
// a pre-failure attribute: the default 0x0032 leaves it clear, and 0x0033 sets it, which turns a
// passed threshold from a warning into a failure.
ATAAttribute attribute(std::uint8_t id, std::uint8_t value, std::uint64_t raw, std::uint8_t threshold = 0,
                       std::uint16_t flags = 0x0032)
{
    return ATAAttribute{id, flags, value, value, threshold, raw};
}

// The solid-state flag matters because ataReport() passes no identity, which leaves this flag to
// tell the kind of drive.
Drive ataDrive(std::optional<bool> solidState = true)
{
    Drive drive;
    drive.bsdName = "disk6";
    drive.model = "Vendor X SSD";
    drive.sizeBytes = 1'000'204'886'016;
    drive.transport = Transport::usb;
    drive.isSolidState = solidState;
    return drive;
}

HealthReport ataReport(const std::vector<ATAAttribute>& attributes, std::vector<SelfTest::Entry> selfTests = {},
                       std::optional<bool> solidState = true)
{
    return HealthRules::evaluate(std::nullopt, attributes, ataDrive(solidState), "ATA SMART over USB", selfTests);
}

} // namespace

// Status has no value for "unknown", so that verdict gives ok here, unlike the document's tier,
// where it gives limited. Failing and failed share one status.
TEST(Indicator, StatusOfAVerdictAndCriticalText)
{
    EXPECT_EQ(Indicator::statusFor(Verdict::healthy), Status::ok);
    EXPECT_EQ(Indicator::statusFor(Verdict::watch), Status::watch);
    EXPECT_EQ(Indicator::statusFor(Verdict::warning), Status::warning);
    EXPECT_EQ(Indicator::statusFor(Verdict::failing), Status::failing);
    EXPECT_EQ(Indicator::statusFor(Verdict::failed), Status::failing);
    EXPECT_EQ(Indicator::statusFor(Verdict::unknown), Status::ok);

    // Names are listed from the lowest bit up: 0x05 has bits 0 and 2 set, giving "spare low" and
    // "reliability".
    EXPECT_EQ(Indicator::criticalText(0x05), "spare low, reliability");
    EXPECT_EQ(Indicator::criticalText(0x3F),
              "spare low, temperature, reliability, read-only, backup failed, persistent memory read-only");
    // Bits 6 and 7 have no name, so a byte holding nothing else gives an empty text.
    EXPECT_EQ(Indicator::criticalText(0x40), "");
    EXPECT_EQ(Indicator::criticalText(0xC0), "");
    EXPECT_EQ(Indicator::criticalText(0x00), "");
}

TEST(Indicator, NVMeRows)
{
    TestSupport::ScopedLocale english("en_US");
    const auto rows = Indicator::nvme(log());
    const std::vector<Indicator> expected{
        {"Life left", "97%", Status::ok, 97},
        {"Available spare", "100% (threshold 10%)", Status::ok, 100},
        {"Media and data integrity errors", "0", Status::ok, std::nullopt},
        {"Critical warnings", "None", Status::ok, std::nullopt},
        {"Temperature", "38\u00A0\u00B0C", Status::ok, std::nullopt},
        {"Unsafe shutdowns", "1,204", Status::info, std::nullopt},
        {"Error log entries", "12", Status::info, std::nullopt},
    };
    // Comparing the whole list pins the order of the rows too, and that only life and spare carry
    // a percentage.
    EXPECT_EQ(rows, expected);
}

TEST(Indicator, NVMeRowsFollowTheLog)
{
    TestSupport::ScopedLocale english("en_US");
    struct Case {
        std::uint8_t used;
        std::string value;
        Status status;
        std::int64_t percent;
    };
    // Life left is 100 minus the percentage used, held at 0 because the counter may run to 255.
    // The pairs 69 and 70, then 89 and 90, stand on either side of the limits: watch starts at 30
    // percent left and warning at 10. Wear alone does not go beyond warning, even at 0.
    for (const auto& c : std::vector<Case>{{0, "100%", Status::ok, 100},
                                           {69, "31%", Status::ok, 31},
                                           {70, "30%", Status::watch, 30},
                                           {89, "11%", Status::watch, 11},
                                           {90, "10%", Status::warning, 10},
                                           {100, "0%", Status::warning, 0},
                                           {255, "0%", Status::warning, 0}}) {
        NVMeHealth health = log();
        health.percentageUsed = c.used;
        const auto life = Indicator::nvme(health).at(0);
        EXPECT_EQ(life, (Indicator{"Life left", c.value, c.status, c.percent})) << int(c.used);
    }

    // Unnamed bits only: an empty text, and nothing wrong.
    NVMeHealth health = log();
    // The byte is not zero, so the row must not say "None", but there is no named warning to list
    // either.
    health.criticalWarning = 0x40;
    auto rows = Indicator::nvme(health);
    EXPECT_EQ(row(rows, "Critical warnings"), (Indicator{"Critical warnings", "", Status::ok, std::nullopt}));

    // No temperature reported, then the drive's temperature bit.
    health = log();
    health.temperatureC.reset();
    EXPECT_EQ(row(Indicator::nvme(health), "Temperature").value, "Not reported");
    EXPECT_EQ(row(Indicator::nvme(health), "Temperature").status, Status::ok);
    // The temperature bit sets the status even though there is no reading to show.
    health.criticalWarning = 0x02;
    EXPECT_EQ(row(Indicator::nvme(health), "Temperature").status, Status::watch);
    EXPECT_EQ(row(Indicator::nvme(health), "Critical warnings"),
              (Indicator{"Critical warnings", "temperature", Status::watch, std::nullopt}));

    // The spare alarm bit fails the spare row whatever the spare; media errors warn.
    health = log();
    // 0x05 combines the spare bit with the reliability bit. The spare itself stays at 100 against
    // a threshold of 10, so the failing status can only come from the bit.
    health.criticalWarning = 0x05;
    health.availableSpare = 100;
    health.mediaErrors = 2048;
    rows = Indicator::nvme(health);
    EXPECT_EQ(row(rows, "Available spare").status, Status::failing);
    EXPECT_EQ(row(rows, "Critical warnings"),
              (Indicator{"Critical warnings", "spare low, reliability", Status::failing, std::nullopt}));
    EXPECT_EQ(row(rows, "Media and data integrity errors"),
              (Indicator{"Media and data integrity errors", "2,048", Status::warning, std::nullopt}));
    // The number of NVMe rows stays the same when things go wrong: trouble shows in values and
    // statuses.
    ASSERT_EQ(rows.size(), 7u);
}

TEST(Indicator, ATARowsOfAHealthySSD)
{
    TestSupport::ScopedLocale english("en_US");
    // Several raw fields carry extra data above the counter, which must be cut off. Attribute 194
    // ends in 0x21, so the temperature is 33 °C whatever the higher words hold.
    const std::vector<ATAAttribute> attributes{
        attribute(5, 100, 0, 10),
        attribute(9, 100, 12345),
        attribute(177, 95, 40),            // wear levelling: life left 95 %
        attribute(181, 100, 0x0001'0000'0007), // program fails: low 32 bits
        attribute(187, 100, 0),
        attribute(194, 67, 0x0034'0012'0021),
        attribute(196, 100, 0x0002'0003),  // reallocation events: low 16 bits
        attribute(197, 100, 0),
        attribute(198, 100, 0),
        attribute(199, 100, 3),
        attribute(232, 100, 0, 10),        // available reserved space
        attribute(241, 100, 1'000'000),
    };
    const auto report = ataReport(attributes, {{0x01, SelfTest::Outcome::passed, 1000, std::nullopt}});
    ASSERT_TRUE(report.ata);
    const auto rows = Indicator::ata(report);

    std::vector<std::string> labels;
    for (const auto& r : rows) labels.push_back(r.label);
    const std::vector<std::string> expectedLabels{
        "Life left",          "Reallocated sectors",  "Reallocation events",      "Pending sectors",
        "Offline uncorrectable", "Reported uncorrectable", "Program fail count", "Last self-test",
        "Interface CRC errors", "Available reserved space", "Data written",    "Temperature"};
    // The rows follow an order of their own, not that of the attributes: life comes first although
    // it is read from attribute 177, and the available reserved space of 232 stands ahead of the
    // temperature of 194. Power-on hours, attribute 9, get no row.
    EXPECT_EQ(labels, expectedLabels);
    EXPECT_EQ(row(rows, "Life left"), (Indicator{"Life left", "95%", Status::ok, 95}));
    EXPECT_EQ(row(rows, "Available reserved space"),
              (Indicator{"Available reserved space", "100%", Status::ok, 100}));

    EXPECT_EQ(row(rows, "Reallocation events").value, "3");
    EXPECT_EQ(row(rows, "Program fail count").value, "7");
    EXPECT_EQ(row(rows, "Last self-test"),
              (Indicator{"Last self-test", "Short \u00B7 Passed", Status::ok, std::nullopt}));
    EXPECT_EQ(row(rows, "Interface CRC errors"), (Indicator{"Interface CRC errors", "3", Status::info, std::nullopt}));
    EXPECT_EQ(row(rows, "Temperature"), (Indicator{"Temperature", "33\u00A0\u00B0C", Status::ok, std::nullopt}));
    // Has to hold before the optional is dereferenced in the next check.
    ASSERT_TRUE(report.dataWrittenBytes);
    EXPECT_EQ(row(rows, "Data written"),
              (Indicator{"Data written", HealthText::bytes(*report.dataWrittenBytes), Status::info, std::nullopt}));
    // Even on a healthy drive two rows are plain information and not a rating: the CRC count,
    // because it is above 0, and the amount written.
    for (const auto& r : rows) {
        if (r.label != "Interface CRC errors" && r.label != "Data written") {
            EXPECT_EQ(r.status, Status::ok) << r.label;
        }
    }
}

TEST(Indicator, ATARowsAreRatedByTheirAttributes)
{
    TestSupport::ScopedLocale english("en_US");

    // No reallocated sectors counted, yet attribute 5 is at its pre-failure threshold.
    auto rows = Indicator::ata(ataReport({attribute(5, 10, 0, 10, 0x0033), attribute(9, 100, 100)}));
    // A value equal to its threshold already counts as past it: 10 against 10. The raw count of 0
    // is still shown, so the status and the number come from different parts of the attribute.
    EXPECT_EQ(row(rows, "Reallocated sectors"), (Indicator{"Reallocated sectors", "0", Status::failing, std::nullopt}));

    // Command time-outs: no row at 0, and attribute 188 past its threshold gets a row of its own at the end.
    rows = Indicator::ata(ataReport({attribute(9, 100, 100), attribute(188, 5, 0, 10, 0x0032)}));
    EXPECT_FALSE(hasRow(rows, "Command timeouts"));
    ASSERT_FALSE(rows.empty());
    // Attribute 188 has value 5 under its threshold of 10. With no "Command timeouts" row to carry
    // that, the row is named after the attribute, and it is a warning because bit 0 of the flags
    // is clear.
    EXPECT_EQ(rows.back().label, attributeName(188));
    EXPECT_EQ(rows.back().status, Status::warning);
    // Here the value is fine and the raw count is 4, so the fixed row appears and no extra one is
    // needed.
    rows = Indicator::ata(ataReport({attribute(9, 100, 100), attribute(188, 100, 4)}));
    EXPECT_EQ(row(rows, "Command timeouts"), (Indicator{"Command timeouts", "4", Status::watch, std::nullopt}));

    // CRC errors: 0 is ok, any count is info, a pre-failure attribute at its threshold fails.
    EXPECT_EQ(row(Indicator::ata(ataReport({attribute(199, 200, 0)})), "Interface CRC errors").status, Status::ok);
    EXPECT_EQ(row(Indicator::ata(ataReport({attribute(199, 200, 3)})), "Interface CRC errors").status, Status::info);
    // Value 50 equals the threshold of 50 and the pre-failure bit is set, which outranks the info
    // status that a count of 3 would otherwise get.
    EXPECT_EQ(row(Indicator::ata(ataReport({attribute(199, 50, 3, 50, 0x0033)})), "Interface CRC errors").status,
              Status::failing);

    // A failing-now attribute outside every fixed row, listed once even when its id repeats.
    rows = Indicator::ata(ataReport({attribute(9, 100, 100), attribute(230, 1, 77'000, 5, 0x0033),
                                     attribute(230, 100, 88'000, 5, 0x0033)}));
    ASSERT_FALSE(rows.empty());
    // The row shows the raw number of the entry that is past its threshold, 1 against 5. The
    // second entry stands at 100, so its raw 88,000 must not be shown.
    EXPECT_EQ(rows.back(), (Indicator{attributeName(230), "77,000", Status::failing, std::nullopt}));
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const Indicator& r) { return r.value == "77,000" || r.value == "88,000"; }), 1);
}

TEST(Indicator, ATALastSelfTest)
{
    TestSupport::ScopedLocale english("en_US");
    using SelfTestOutcome = SelfTest::Outcome;
    // One attribute is enough for the report to hold ATA readings, without which there would be no
    // rows at all.
    const std::vector<ATAAttribute> attributes{attribute(9, 100, 100)};
    struct Case {
        std::vector<SelfTest::Entry> log;
        std::string value;
        Status status;
    };
    // Logs list the newest test first. A fault is failing, a test that was aborted or is still
    // running is info, and the failing address 99 does not appear in the row's text. When no test
    // has finished, the first entry is shown, here the extended one.
    const std::vector<Case> cases{
        {{{0x01, SelfTestOutcome::passed, 10, std::nullopt}}, "Short \u00B7 Passed", Status::ok},
        {{{0x02, SelfTestOutcome::abortedByHost, 10, std::nullopt}}, "Extended \u00B7 " + SelfTest::label(SelfTestOutcome::abortedByHost),
         Status::info},
        {{{0x01, SelfTestOutcome::readFailure, 10, 99u}}, "Short \u00B7 " + SelfTest::label(SelfTestOutcome::readFailure), Status::failing},
        // A running test is passed over for the latest that finished…
        {{{0x02, SelfTestOutcome::inProgress, 12, std::nullopt}, {0x01, SelfTestOutcome::passed, 10, std::nullopt}},
         "Short \u00B7 Passed", Status::ok},
        // …unless every test is still running.
        {{{0x02, SelfTestOutcome::inProgress, 12, std::nullopt}, {0x01, SelfTestOutcome::inProgress, 10, std::nullopt}},
         "Extended \u00B7 " + SelfTest::label(SelfTestOutcome::inProgress), Status::info},
    };
    for (const auto& c : cases) {
        const auto rows = Indicator::ata(ataReport(attributes, c.log));
        EXPECT_EQ(row(rows, "Last self-test"), (Indicator{"Last self-test", c.value, c.status, std::nullopt}));
    }
}

TEST(Indicator, NoATAReadingsGiveNoRows)
{
    HealthReport report = ataReport({attribute(9, 100, 100)});
    report.ata.reset();
    // The amount written would normally fill a row of its own. It must not appear by itself when
    // the report has no ATA readings.
    report.dataWrittenBytes = 1'000'000;
    EXPECT_TRUE(Indicator::ata(report).empty());
}
