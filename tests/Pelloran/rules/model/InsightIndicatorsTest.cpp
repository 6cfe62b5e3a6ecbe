/*
 * Checks how a health reading becomes the rows a user sees, for NVMe drives and for ATA drives:
 * the value text, rating, note, health bar, key and order of each row. The NVMe tests start from
 * one healthy log, change a field or two and pass it to DriveInsight::nvme. The ATA tests build a
 * judged report through HealthRules, wipe its interpreted readings, set just the ones a case needs
 * and pass it to DriveInsight::ata. Rows are then looked up by key, so a test about one row
 * doesn't depend on its position; separate tests pin the full order.
 */
#include "Pelloran/rules/model/DriveInsight.h"

#include "DriveKit/health/HealthReport.h"
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"
#include "DriveKit/text/HealthText.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace Pelloran;
using Indicator = DriveInsight::Indicator;
using Status = Indicator::Status;

namespace Pelloran {
// GoogleTest finds this overload by argument-dependent lookup, so it has to sit in the namespace
// of DriveInsight. Without it a failed comparison of rows would print raw bytes instead of
// readable fields.
inline void PrintTo(const DriveInsight::Indicator& row, std::ostream* out)
{
    *out << "{\"" << row.label << "\", \"" << row.value << "\", "
         << (row.health ? std::to_string(*row.health) : "no health") << ", " << indicatorStatusLabel(row.status)
         << ", \"" << row.note << "\", " << row.key.value_or("no key") << "}";
}
} // namespace Pelloran

namespace {

// Matches on the stored key, not the label, so it works in any display language. A row without a
// key never matches, because an empty optional is unequal to every string. The row is returned as
// a copy, which lets callers pass a temporary DriveInsight and still use the result afterwards.
std::optional<Indicator> find(const DriveInsight& insight, const std::string& key)
{
    for (const auto& indicator : insight.indicators) {
        if (indicator.key == key) return indicator;
    }
    return std::nullopt;
}

// Uses id() where find() reads the key, and keeps the row order, so comparing the list also checks
// the order.
std::vector<std::string> keys(const DriveInsight& insight)
{
    std::vector<std::string> list;
    for (const auto& indicator : insight.indicators) list.push_back(indicator.id());
    return list;
}

// ---- NVMe

DriveKit::NVMeHealth healthyLog()
{
    // Values are picked so that nothing is rated worse than ok: 3% used gives 97% life left, and a
    // spare of 100 is far above its threshold of 10. Several tests copy this log and change single
    // fields, so a new value here shifts their expected rows and counts too.
    DriveKit::NVMeHealth health;
    health.temperatureC = 38;
    health.availableSpare = 100;
    health.spareThreshold = 10;
    health.percentageUsed = 3;
    health.powerCycles = 1'532;
    health.powerOnHours = 4'321;
    health.unsafeShutdowns = 1'204;
    health.errorLogEntries = 12;
    // Zero here and 7 below let a test tell a reported zero from a missing value, and the two
    // fields from each other.
    health.warningTempMinutes = 0;
    health.criticalTempMinutes = 7;
    health.model = "APPLE SSD AP1024R";
    health.serial = "0ba0180e21a43c1a";
    health.firmware = "1381.100";
    return health;
}

// The tests vary the transport between internal and external NVMe, yet expect the same ratings
// from both.
DriveKit::Drive nvmeDrive(DriveKit::Transport transport)
{
    DriveKit::Drive drive;
    drive.bsdName = "disk0";
    drive.model = "APPLE SSD AP1024R";
    drive.sizeBytes = 1'000'555'581'440;
    drive.transport = transport;
    drive.isSolidState = true;
    return drive;
}

// ---- ATA

DriveKit::ATAAttribute attribute(std::uint8_t id, std::uint8_t value, std::uint64_t raw, std::uint8_t threshold = 0,
                                 std::uint16_t flags = 0x0032)
{
    // The value goes into two neighbouring fields, so no case can make those two differ. With the
    // default threshold of 0 an attribute never counts as tripped, which makes it neutral filler
    // unless a case passes a threshold.
    return DriveKit::ATAAttribute{id, flags, value, value, threshold, raw};
}

// USB facts and transport are set together: with them the drive is a USB drive, without them its
// transport is other. The size matters as well, since the note on written data is computed against
// it.
DriveKit::Drive ataDrive(std::optional<DriveKit::USBInfo> usb = std::nullopt)
{
    DriveKit::Drive drive;
    drive.bsdName = "disk6";
    drive.model = "Vendor X SSD";
    drive.sizeBytes = 1'000'204'886'016;
    drive.transport = usb ? DriveKit::Transport::usb : DriveKit::Transport::other;
    drive.isSolidState = true;
    drive.usb = usb;
    return drive;
}

// Only the vendor and product vary; the location is fixed.
DriveKit::USBInfo usbWith(std::int64_t vendor, std::int64_t product)
{
    DriveKit::USBInfo usb;
    usb.vendorID = vendor;
    usb.productID = product;
    usb.locationID = 0x1410'0000;
    return usb;
}

// A judged report whose interpreted readings a case then sets by hand, so
// each case shows one rule at its edge.
DriveKit::HealthReport report(std::vector<DriveKit::ATAAttribute> attributes,
                              const std::function<void(DriveKit::ATAReadings&)>& set,
                              std::vector<DriveKit::SelfTest::Entry> selfTests = {})
{
    // The real rules run first, so the report has its usual shape, with the raw attributes and the
    // self-test log judged as they would be for a drive.
    auto judged = DriveKit::HealthRules::evaluate(std::nullopt, attributes, ataDrive(), "test", selfTests);
    // This has to be EXPECT and not ASSERT: a fatal assertion returns without a value, which
    // doesn't compile in a function that returns a report. The check below therefore guards the
    // access.
    EXPECT_TRUE(judged.ata.has_value());
    if (judged.ata) {
        auto& readings = *judged.ata;
        // Everything the rules derived from the attributes is cleared before the case's own setter
        // runs. Otherwise attribute 5 in a case, for example, could supply a reallocated count of
        // its own and blur which input led to the row. A new interpreted reading that produces a
        // row needs a reset here too. The SSD flag is not cleared, so temperature cases that
        // depend on it set it themselves.
        readings.life.reset();
        readings.lifeAttributes.clear();
        readings.spare.reset();
        readings.spareThreshold.reset();
        readings.spareAttribute.reset();
        readings.reallocated.reset();
        readings.pending.reset();
        readings.offlineUncorrectable.reset();
        readings.reportedUncorrectable.reset();
        readings.commandTimeouts.reset();
        readings.spinRetries.reset();
        readings.crcErrors.reset();
        readings.temperatureC.reset();
        readings.temperatureAttribute.reset();
        // With zero noise every pending sector counts; a case that wants a tolerance sets one.
        readings.family.pendingNoise = 0;
        set(readings);
    }
    // This total lives on the report and not in the readings, so the setter can't reach it. A test
    // that wants the row assigns it after this function returns.
    judged.dataWrittenBytes.reset();
    return judged;
}

// Differs from the default flags of attribute(), 0x0032, only in bit 0, the pre-failure bit. A
// tripped attribute with this bit is rated failing, one without it warning.
constexpr std::uint16_t preFailure = 0x0033;

} // namespace

TEST(NVMeIndicators, SevenRowsWithValuesNotesAndKeys)
{
    // Fixes the digit grouping and the percent format, so "1,204" and "97%" don't depend on the
    // machine's settings.
    TestSupport::ScopedLocale english("en_US");
    const auto insight = DriveInsight::nvme(healthyLog(), nvmeDrive(DriveKit::Transport::internalNVMe));
    // Compared as a whole vector, so a changed order, an extra row or a different note fails the
    // test. Only the first two rows carry a health number; the others have no natural 0 to 100
    // scale.
    const std::vector<Indicator> expected{
        {"Life left", "97%", 97, Status::ok, "100 \u2212 the drive's own Percentage Used", "Life left"},
        {"Available spare", "100% (threshold 10%)", 100, Status::ok, "Reserve blocks for replacing worn ones",
         "Available spare"},
        {"Media and data integrity errors", "0", std::nullopt, Status::ok, "Data the drive couldn't recover",
         "Media and data integrity errors"},
        {"Critical warnings", "None", std::nullopt, Status::ok, "The drive's own alarm bits", "Critical warnings"},
        {"Temperature", "38\u00A0\u00B0C", std::nullopt, Status::ok, "Composite, now", "Temperature"},
        {"Unsafe shutdowns", "1,204", std::nullopt, Status::info,
         "Power lost before the drive could finish; usually harmless", "Unsafe shutdowns"},
        {"Error log entries", "12", std::nullopt, Status::info, "Commands the drive logged as failed; often benign",
         "Error log entries"},
    };
    EXPECT_EQ(insight.indicators, expected);
    EXPECT_EQ(insight.warningTempMinutes, 0); // zero is kept, not left out
    EXPECT_EQ(insight.criticalTempMinutes, 7);
    // An ATA report has no such minute counters, so the field stays empty instead of becoming 0,
    // which would read as "never too hot".
    EXPECT_EQ(DriveInsight::ata(report({attribute(9, 100, 10)}, [](auto&) {}), ataDrive()).warningTempMinutes,
              std::nullopt);
}

// Life left is 100 minus the used percentage, held at 0 when the drive reports more than 100. For
// example 69 used leaves 31, and 255, the largest value the byte can hold, leaves 0.
TEST(NVMeIndicators, LifeLeftFromPercentageUsed)
{
    struct Case {
        std::uint8_t used;
        const char* value;
        std::int64_t health;
        Status status;
    };
    // The pairs sit on both sides of each limit: 31 is ok and 30 is watch, 11 is watch and 10 is
    // warning. Wear alone stops at warning, even at 0% left.
    const Case cases[] = {
        {0, "100%", 100, Status::ok},   {69, "31%", 31, Status::ok},     {70, "30%", 30, Status::watch},
        {89, "11%", 11, Status::watch}, {90, "10%", 10, Status::warning}, {100, "0%", 0, Status::warning},
        {101, "0%", 0, Status::warning}, {255, "0%", 0, Status::warning},
    };
    for (const auto& c : cases) {
        auto health = healthyLog();
        health.percentageUsed = c.used;
        const auto life = find(DriveInsight::nvme(health, nvmeDrive(DriveKit::Transport::externalNVMe)), "Life left");
        // The braces turn the byte into an int; streamed as it is, a uint8_t would print as a
        // character. ASSERT is used because the next lines dereference the row.
        ASSERT_TRUE(life) << int{c.used};
        EXPECT_EQ(life->value, c.value) << int{c.used};
        EXPECT_EQ(life->health, c.health) << int{c.used};
        EXPECT_EQ(life->status, c.status) << int{c.used};
    }
}

// The rating depends on the spare, on the drive's threshold and on bit 0 of the critical warning,
// which forces failing even at 100% spare.
TEST(NVMeIndicators, SpareAgainstItsThresholdAndAlarm)
{
    struct Case {
        std::uint8_t spare;
        std::uint8_t threshold;
        std::uint8_t criticalWarning;
        Status status;
    };
    // The threshold doesn't act as a plain cut-off. A spare of 60 is watch with a threshold of 0,
    // 10 or 90 but warning with 40, and a spare of 90 stays ok under a threshold of 95. Near a
    // threshold of 10 the edge lies above it: 16 is warning, while 15 is already failing. At
    // threshold 0 the spare is still judged, so 45 is warning and 0 is failing.
    const Case cases[] = {
        {100, 10, 0, Status::ok},     {8, 10, 0, Status::failing},   {0, 0, 0, Status::failing},
        {100, 10, 1, Status::failing}, {45, 0, 0, Status::warning},  {60, 10, 0, Status::watch},
        {60, 40, 0, Status::warning},  {60, 0, 0, Status::watch},    {60, 90, 0, Status::watch},
        {90, 95, 0, Status::ok},       {15, 10, 0, Status::failing}, {16, 10, 0, Status::warning},
        {10, 10, 0, Status::failing},
    };
    for (const auto& c : cases) {
        auto health = healthyLog();
        health.availableSpare = c.spare;
        health.spareThreshold = c.threshold;
        health.criticalWarning = c.criticalWarning;
        const auto spare =
            find(DriveInsight::nvme(health, nvmeDrive(DriveKit::Transport::externalNVMe)), "Available spare");
        ASSERT_TRUE(spare);
        // Spare, threshold and warning byte together name the failing case. std::to_string
        // promotes the bytes to int, so they show as numbers.
        const std::string label = std::to_string(c.spare) + "/" + std::to_string(c.threshold) + "/" +
                                  std::to_string(c.criticalWarning);
        EXPECT_EQ(spare->status, c.status) << label;
        // The health number is the plain spare percentage, whatever the rating or threshold says.
        EXPECT_EQ(spare->health, c.spare) << label;
        EXPECT_EQ(spare->value, std::to_string(c.spare) + "% (threshold " + std::to_string(c.threshold) + "%)") << label;
    }
}

// The warning byte is a set of bits, and the row lists a word for each known bit from the lowest
// up. The rating is that of the worst bit: temperature alone is watch, while 3 adds the spare bit
// and becomes failing.
TEST(NVMeIndicators, CriticalWarningsAndTemperature)
{
    struct Case {
        std::uint8_t criticalWarning;
        std::optional<int> temperatureC;
        const char* words;
        Status warnings;
        const char* temperature;
        Status temperatureStatus;
    };
    // Bit 1, worth 2, also raises the Temperature row to watch, even when the drive reports no
    // temperature. The other bits leave that row at ok, as the 8, 4 and 16 cases show.
    const Case cases[] = {
        {0, 38, "None", Status::ok, "38\u00A0\u00B0C", Status::ok},
        {2, 38, "temperature", Status::watch, "38\u00A0\u00B0C", Status::watch},
        {8, 38, "read-only", Status::failing, "38\u00A0\u00B0C", Status::ok},
        {3, 38, "spare low, temperature", Status::failing, "38\u00A0\u00B0C", Status::watch},
        {4, 38, "reliability", Status::failing, "38\u00A0\u00B0C", Status::ok},
        {16, 38, "backup failed", Status::warning, "38\u00A0\u00B0C", Status::ok},
        {32, 38, "persistent memory read-only", Status::warning, "38\u00A0\u00B0C", Status::ok},
        {0x3F, 38, "spare low, temperature, reliability, read-only, backup failed, persistent memory read-only",
         Status::failing, "38\u00A0\u00B0C", Status::watch},
        {64, 38, "", Status::ok, "38\u00A0\u00B0C", Status::ok}, // only a reserved bit: no word, nothing rated
        {0xC0, std::nullopt, "", Status::ok, "Not reported", Status::ok},
        {0, std::nullopt, "None", Status::ok, "Not reported", Status::ok},
        {2, std::nullopt, "temperature", Status::watch, "Not reported", Status::watch},
        {0, 95, "None", Status::ok, "95\u00A0\u00B0C", Status::ok}, // the temperature itself is not rated here
    };
    for (const auto& c : cases) {
        auto health = healthyLog();
        health.criticalWarning = c.criticalWarning;
        health.temperatureC = c.temperatureC;
        const auto insight = DriveInsight::nvme(health, nvmeDrive(DriveKit::Transport::internalNVMe));
        const auto warnings = find(insight, "Critical warnings");
        const auto temperature = find(insight, "Temperature");
        ASSERT_TRUE(warnings && temperature);
        // Held as an int so that the failure messages print a number and not a character.
        const int cw = c.criticalWarning;
        EXPECT_EQ(warnings->value, c.words) << cw;
        EXPECT_EQ(warnings->status, c.warnings) << cw;
        EXPECT_EQ(temperature->value, c.temperature) << cw;
        EXPECT_EQ(temperature->status, c.temperatureStatus) << cw;
    }
}

TEST(NVMeIndicators, CountsAndInformationRows)
{
    auto health = healthyLog();
    health.mediaErrors = 1;
    health.unsafeShutdowns = 0;
    // The largest 64-bit unsigned value. Passing it through a signed type or a double on the way
    // to the text would change the digits checked below.
    health.errorLogEntries = 18'446'744'073'709'551'615ull;
    const auto insight = DriveInsight::nvme(health, nvmeDrive(DriveKit::Transport::internalNVMe));
    // A single media error is enough for a warning, whereas unsafe shutdowns and log entries stay
    // info at both extremes, 0 and the maximum.
    EXPECT_EQ(find(insight, "Media and data integrity errors")->status, Status::warning);
    EXPECT_EQ(find(insight, "Unsafe shutdowns")->status, Status::info);
    EXPECT_EQ(find(insight, "Error log entries")->value, "18,446,744,073,709,551,615");
    EXPECT_EQ(find(insight, "Error log entries")->status, Status::info);
    EXPECT_EQ(insight.count(Status::warning), 1);
    // The four are life left, spare, critical warnings and temperature. With one warning and two
    // info rows that accounts for all seven, so info rows must not be counted as ok.
    EXPECT_EQ(insight.count(Status::ok), 4);
    EXPECT_EQ(insight.count(Status::failing), 0);
}

TEST(NVMeIndicators, GermanNumbersAndPercents)
{
    TestSupport::ScopedLocale german("de_DE");
    auto health = healthyLog();
    const auto insight = DriveInsight::nvme(health, nvmeDrive(DriveKit::Transport::internalNVMe));
    EXPECT_EQ(find(insight, "Life left")->value, "97\u00A0%");
    EXPECT_EQ(find(insight, "Unsafe shutdowns")->value, "1.204");
    // Keys stay English whatever the language.
    EXPECT_EQ(keys(insight).front(), "Life left");
}

// Each case sets one reading or attribute and checks the one row it should produce. An attribute
// is tripped when its value is at or below its threshold: 50 against 50 trips, 90 against 10
// doesn't. Tripping overrides a good reading, so 90% life becomes failing when attribute 177 trips
// as pre-failure.
TEST(ATAIndicators, EachRuleAtItsEdges)
{
    struct Case {
        const char* name;
        std::vector<DriveKit::ATAAttribute> attributes;
        // Runs after report() has cleared the readings, so what it sets is all that is
        // interpreted. Rows such as program fails need no setter, as they come straight from the
        // attributes.
        std::function<void(DriveKit::ATAReadings&)> set;
        // Spelling matters, including case: "Command timeouts" is the row made from the reading,
        // "Command Timeouts" the one attribute 188 gets by itself when it is tripped but there are
        // no timeouts to report.
        const char* key;
        std::optional<std::string> value; // nothing: the row is not made
        // Ignored when no row is expected.
        Status status;
    };
    const auto none = [](DriveKit::ATAReadings&) {};
    // Attribute 9 with threshold 0 can't trip, so these cases are decided by the setter alone.
    const std::vector<DriveKit::ATAAttribute> plain{attribute(9, 100, 100)};
    // Raw values are cut to the bits that hold the count. 65'537 is 0x10001, so its low 16 bits
    // give 1 reallocation event, and 0x1'0000'0007 gives 7 program fails from its low 32 bits.
    // Thresholds 0 and 254 never trip, even where the value is at or below them. A drive of
    // unknown kind is held to the hard drive's limit of 55 degrees, not the SSD's 70.
    const Case cases[] = {
        {"life 10", plain, [](auto& r) { r.life = 10; }, "Life left", "10%", Status::warning},
        {"life 11", plain, [](auto& r) { r.life = 11; }, "Life left", "11%", Status::watch},
        {"life 30", plain, [](auto& r) { r.life = 30; }, "Life left", "30%", Status::watch},
        {"life 31", plain, [](auto& r) { r.life = 31; }, "Life left", "31%", Status::ok},
        {"life 90 with its attribute at a pre-failure threshold", {attribute(177, 10, 0, 10, preFailure)},
         [](auto& r) { r.life = 90; r.lifeAttributes = {177}; }, "Life left", "90%", Status::failing},
        {"life 90 with its attribute above the threshold", {attribute(177, 90, 0, 10, preFailure)},
         [](auto& r) { r.life = 90; r.lifeAttributes = {177}; }, "Life left", "90%", Status::ok},
        {"no life", plain, none, "Life left", std::nullopt, Status::ok},
        {"reallocated 0", plain, [](auto& r) { r.reallocated = 0; }, "Reallocated sectors", "0", Status::ok},
        {"reallocated 1", plain, [](auto& r) { r.reallocated = 1; }, "Reallocated sectors", "1", Status::watch},
        {"reallocated 10", plain, [](auto& r) { r.reallocated = 10; }, "Reallocated sectors", "10", Status::watch},
        {"reallocated 11", plain, [](auto& r) { r.reallocated = 11; }, "Reallocated sectors", "11", Status::warning},
        {"reallocated 0 with attribute 5 tripped", {attribute(5, 10, 0, 10)}, [](auto& r) { r.reallocated = 0; },
         "Reallocated sectors", "0", Status::warning},
        {"reallocation events: low 16 bits", {attribute(196, 100, 65'537)}, none, "Reallocation events", "1", Status::ok},
        {"reallocation events tripped", {attribute(196, 5, 2, 10, preFailure)}, none, "Reallocation events", "2",
         Status::failing},
        {"pending at the noise", plain, [](auto& r) { r.pending = 8; r.family.pendingNoise = 8; }, "Pending sectors",
         "8", Status::ok},
        {"pending above the noise", plain, [](auto& r) { r.pending = 9; r.family.pendingNoise = 8; },
         "Pending sectors", "9", Status::warning},
        {"offline uncorrectable 1", plain, [](auto& r) { r.offlineUncorrectable = 1; }, "Offline uncorrectable", "1",
         Status::failing},
        {"offline uncorrectable 0", plain, [](auto& r) { r.offlineUncorrectable = 0; }, "Offline uncorrectable", "0",
         Status::ok},
        {"reported uncorrectable 1", plain, [](auto& r) { r.reportedUncorrectable = 1; }, "Reported uncorrectable",
         "1", Status::warning},
        {"program fails: low 32 bits", {attribute(181, 100, 0x1'0000'0007)}, none, "Program fail count", "7",
         Status::ok},
        {"erase fails", {attribute(182, 100, 1'234)}, none, "Erase fail count", "1,234", Status::ok},
        {"no command timeouts: no row", plain, [](auto& r) { r.commandTimeouts = 0; }, "Command timeouts",
         std::nullopt, Status::ok},
        {"3 command timeouts", {attribute(188, 100, 3)}, [](auto& r) { r.commandTimeouts = 3; }, "Command timeouts",
         "3", Status::watch},
        {"3 command timeouts, attribute tripped", {attribute(188, 5, 3, 10)}, [](auto& r) { r.commandTimeouts = 3; },
         "Command timeouts", "3", Status::warning},
        {"3 command timeouts, pre-failure attribute tripped", {attribute(188, 5, 3, 10, preFailure)},
         [](auto& r) { r.commandTimeouts = 3; }, "Command timeouts", "3", Status::failing},
        {"spin-up retries 0", plain, [](auto& r) { r.spinRetries = 0; }, "Spin-up retries", "0", Status::ok},
        {"spin-up retries 1", plain, [](auto& r) { r.spinRetries = 1; }, "Spin-up retries", "1", Status::warning},
        {"CRC errors 0", plain, [](auto& r) { r.crcErrors = 0; }, "Interface CRC errors", "0", Status::ok},
        {"CRC errors 5", plain, [](auto& r) { r.crcErrors = 5; }, "Interface CRC errors", "5", Status::info},
        {"CRC errors 5, attribute tripped", {attribute(199, 50, 5, 50)}, [](auto& r) { r.crcErrors = 5; },
         "Interface CRC errors", "5", Status::warning},
        {"reserved space 100", plain, [](auto& r) { r.spare = 100; }, "Available reserved space", "100%", Status::ok},
        {"reserved space 45", plain, [](auto& r) { r.spare = 45; }, "Available reserved space", "45%", Status::warning},
        {"reserved space 8", plain, [](auto& r) { r.spare = 8; }, "Available reserved space", "8%", Status::failing},
        {"reserved space 60 over threshold 10", plain, [](auto& r) { r.spare = 60; r.spareThreshold = 10; },
         "Available reserved space", "60%", Status::watch},
        {"reserved space 60 over threshold 40", plain, [](auto& r) { r.spare = 60; r.spareThreshold = 40; },
         "Available reserved space", "60%", Status::warning},
        {"reserved space 95, spare attribute tripped", {attribute(232, 9, 0, 10)},
         [](auto& r) { r.spare = 95; r.spareAttribute = 232; }, "Available reserved space", "95%", Status::warning},
        {"reserved space 95, pre-failure spare attribute tripped", {attribute(232, 9, 0, 10, preFailure)},
         [](auto& r) { r.spare = 95; r.spareAttribute = 232; }, "Available reserved space", "95%", Status::failing},
        {"SSD at 69 \u00B0C", plain, [](auto& r) { r.temperatureC = 69; r.isSSD = true; }, "Temperature",
         "69\u00A0\u00B0C", Status::ok},
        {"SSD at 70 \u00B0C", plain, [](auto& r) { r.temperatureC = 70; r.isSSD = true; }, "Temperature",
         "70\u00A0\u00B0C", Status::watch},
        {"hard drive at 54 \u00B0C", plain, [](auto& r) { r.temperatureC = 54; r.isSSD = false; }, "Temperature",
         "54\u00A0\u00B0C", Status::ok},
        {"hard drive at 55 \u00B0C", plain, [](auto& r) { r.temperatureC = 55; r.isSSD = false; }, "Temperature",
         "55\u00A0\u00B0C", Status::watch},
        {"unknown kind at 55 \u00B0C", plain, [](auto& r) { r.temperatureC = 55; r.isSSD = std::nullopt; },
         "Temperature", "55\u00A0\u00B0C", Status::watch},
        {"temperature attribute tripped", {attribute(194, 20, 40, 30)},
         [](auto& r) { r.temperatureC = 40; r.isSSD = true; r.temperatureAttribute = 194; }, "Temperature",
         "40\u00A0\u00B0C", Status::warning},
        {"attribute at threshold 0 is never tripped", {attribute(3, 0, 5, 0, preFailure)}, none, "Spin-Up Time",
         std::nullopt, Status::ok},
        {"attribute at threshold 254 is never tripped", {attribute(3, 100, 5, 254, preFailure)}, none, "Spin-Up Time",
         std::nullopt, Status::ok},
        {"an uncovered tripped attribute gets its own row", {attribute(3, 20, 0x1'0000'0005, 21, preFailure)}, none,
         "Spin-Up Time", "5", Status::failing},
        {"an uncovered tripped attribute without pre-failure", {attribute(3, 20, 5, 21)}, none, "Spin-Up Time", "5",
         Status::warning},
        {"a tripped attribute 188 without timeouts gets its own row", {attribute(188, 5, 0, 10)},
         [](auto& r) { r.commandTimeouts = 0; }, "Command Timeouts", "0", Status::warning},
    };
    for (const auto& c : cases) {
        const auto insight = DriveInsight::ata(report(c.attributes, c.set), ataDrive());
        const auto row = find(insight, c.key);
        // For these cases the row has to be absent, which differs from a row showing 0: zero
        // command timeouts make no row, zero reallocated sectors do.
        if (!c.value) {
            EXPECT_FALSE(row.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(row.has_value()) << c.name;
        EXPECT_EQ(row->value, *c.value) << c.name;
        EXPECT_EQ(row->status, c.status) << c.name;
        EXPECT_EQ(row->label, c.key) << c.name; // English titles equal the keys
    }
}

TEST(ATAIndicators, OrderNotesAndHealthBars)
{
    TestSupport::ScopedLocale english("en_US");
    using Outcome = DriveKit::SelfTest::Outcome;
    // Fills every reading that can make a row, so the complete order shows. Events, program fails
    // and erase fails come from attributes 196, 181 and 182, the rest from the setter. Attribute
    // 230 has no row of its own kind and appears only because its first entry, 1 against a
    // threshold of 5, is tripped.
    auto judged = report({attribute(9, 100, 100), attribute(181, 100, 0), attribute(182, 100, 0),
                          attribute(196, 100, 0), attribute(230, 1, 77'000, 5, preFailure),
                          attribute(230, 100, 88'000, 5, preFailure)},
                         [](auto& r) {
                             r.life = 95;
                             r.reallocated = 0;
                             r.pending = 0;
                             r.offlineUncorrectable = 0;
                             r.reportedUncorrectable = 0;
                             // Has to be above zero, since a drive without timeouts gets no such
                             // row and the order below would be one short.
                             r.commandTimeouts = 2;
                             r.spinRetries = 0;
                             r.crcErrors = 0;
                             r.spare = 100;
                             r.temperatureC = 33;
                         },
                         {{0x01, Outcome::passed, 1'000, std::nullopt}});
    // Assigned here because report() clears it. The factor is the exact size set in ataDrive(), so
    // the note comes out as 207 times the capacity.
    judged.dataWrittenBytes = 207ull * 1'000'204'886'016ull;
    const auto insight = DriveInsight::ata(judged, ataDrive());
    // Rows for tripped attributes that no other row covers come last, after Temperature.
    const std::vector<std::string> order{"Life left",          "Reallocated sectors",   "Reallocation events",
                                         "Pending sectors",    "Offline uncorrectable", "Reported uncorrectable",
                                         "Program fail count", "Erase fail count",      "Command timeouts",
                                         "Spin-up retries",    "Last self-test",        "Interface CRC errors",
                                         "Available reserved space", "Data written",    "Temperature",
                                         "Attribute 230"};
    EXPECT_EQ(keys(insight), order);
    const std::vector<std::pair<std::string, std::string>> notes{
        {"Life left", "The drive's own wear estimate"},
        {"Reallocated sectors", "Sectors replaced from the spare pool"},
        {"Reallocation events", "Times the drive remapped a sector"},
        {"Pending sectors", "Waiting to be remapped; unreadable now"},
        {"Offline uncorrectable", "Found unreadable by the drive's own scan"},
        {"Reported uncorrectable", "Errors the drive couldn't fix"},
        {"Program fail count", "Writes the flash refused"},
        {"Erase fail count", "Erases the flash refused"},
        {"Command timeouts", "Often the cable or power, sometimes the drive"},
        {"Spin-up retries", "A hard drive struggling to spin up"},
        {"Last self-test", "At 1,000 power-on hours"},
        {"Interface CRC errors", "Usually the cable or enclosure, not the drive"},
        {"Available reserved space", "Spare blocks left"},
        {"Data written", "Lifetime host writes, 207\u00D7 its capacity"},
        {"Temperature", "Now"},
        {"Attribute 230", "Below the drive's own threshold"},
    };
    for (const auto& [key, note] : notes) EXPECT_EQ(find(insight, key)->note, note) << key;
    for (const auto& indicator : insight.indicators) {
        // Only these two rows are percentages of something left, so only they carry a health
        // number for a bar.
        const bool bar = indicator.id() == "Life left" || indicator.id() == "Available reserved space";
        EXPECT_EQ(indicator.health.has_value(), bar) << indicator.id();
    }
    EXPECT_EQ(find(insight, "Life left")->health, 95);
    // Built with the same formatter as the row, so this checks which number is shown and leaves
    // the exact wording of sizes to that formatter.
    EXPECT_EQ(find(insight, "Data written")->value, DriveKit::HealthText::bytes(*judged.dataWrittenBytes));
    EXPECT_EQ(find(insight, "Data written")->status, Status::info);
    EXPECT_EQ(find(insight, "Last self-test")->value, "Short \u00B7 Passed");
    EXPECT_EQ(find(insight, "Last self-test")->status, Status::ok);
    // The first occurrence of attribute 230 counts; the repeat adds nothing.
    EXPECT_EQ(find(insight, "Attribute 230")->value, "77,000");
    EXPECT_EQ(find(insight, "Attribute 230")->status, Status::failing);
}

// The row shows the first log entry that isn't still running. With a running test at 12 hours
// ahead of a passed one at 10, the passed one is shown; a running test appears only when there is
// nothing else.
TEST(ATAIndicators, LastSelfTest)
{
    using Outcome = DriveKit::SelfTest::Outcome;
    struct Case {
        const char* name;
        std::vector<DriveKit::SelfTest::Entry> log;
        std::string value;
        Status status;
        const char* note;
    };
    // An aborted test is info, as it says nothing about the disk, while a read failure is failing.
    // The note uses the singular for exactly 1 hour and groups larger numbers, as in 12,345.
    const Case cases[] = {
        {"passed short test", {{0x01, Outcome::passed, 10, std::nullopt}}, "Short \u00B7 Passed", Status::ok,
         "At 10 power-on hours"},
        {"aborted test", {{0x02, Outcome::abortedByHost, 1, std::nullopt}},
         "Extended \u00B7 " + DriveKit::SelfTest::label(Outcome::abortedByHost), Status::info, "At 1 power-on hour"},
        {"read failure", {{0x01, Outcome::readFailure, 12'345, 99u}},
         "Short \u00B7 " + DriveKit::SelfTest::label(Outcome::readFailure), Status::failing,
         "At 12,345 power-on hours"},
        {"running test passed over", {{0x02, Outcome::inProgress, 12, std::nullopt}, {0x01, Outcome::passed, 10, std::nullopt}},
         "Short \u00B7 Passed", Status::ok, "At 10 power-on hours"},
        {"only a running test", {{0x02, Outcome::inProgress, 12, std::nullopt}},
         "Extended \u00B7 " + DriveKit::SelfTest::label(Outcome::inProgress), Status::info, "At 12 power-on hours"},
    };
    for (const auto& c : cases) {
        // The log passes through the real rules inside report() before the row is made, so both
        // steps are covered.
        const auto insight = DriveInsight::ata(report({attribute(9, 100, 100)}, [](auto&) {}, c.log), ataDrive());
        const auto row = find(insight, "Last self-test");
        ASSERT_TRUE(row) << c.name;
        EXPECT_EQ(row->value, c.value) << c.name;
        EXPECT_EQ(row->status, c.status) << c.name;
        EXPECT_EQ(row->note, c.note) << c.name;
    }
}

TEST(ATAIndicators, WithoutATAReadingsOnlyGeneralRows)
{
    auto judged = report({attribute(9, 100, 100), attribute(230, 1, 7, 5, preFailure)}, [](auto&) {},
                         {{0x01, DriveKit::SelfTest::Outcome::passed, 10, std::nullopt}});
    // Without the interpreted readings no indicator is made at all, although the report still
    // holds a tripped pre-failure attribute, a passed self-test and, from the next line, a data
    // total. The general facts must survive this.
    judged.ata.reset();
    judged.dataWrittenBytes = 1'000'000;
    const auto insight = DriveInsight::ata(judged, ataDrive());
    EXPECT_TRUE(insight.indicators.empty());
    EXPECT_FALSE(insight.general.empty());
    EXPECT_EQ(insight.warningTempMinutes, std::nullopt);
    EXPECT_EQ(insight.criticalTempMinutes, std::nullopt);
}

// The interface text depends on the USB facts of the drive, and the power cycles on the attributes
// of the report.
TEST(ATAIndicators, InterfaceAndPowerCycles)
{
    struct Case {
        const char* name;
        std::optional<DriveKit::USBInfo> usb;
        const char* interface;
    };
    // The maker is recognised by its vendor number alone: 0x152D is named JMicron even with a
    // product number that isn't known. An unknown vendor leaves the bridge out of the text.
    const Case cases[] = {
        {"no USB facts", std::nullopt, "SATA"},
        {"bridge of unknown maker", usbWith(0x1234, 0x5678), "SATA via USB"},
        {"ASMedia bridge", usbWith(0x174C, 0x55AA), "SATA via USB (ASMedia bridge)"},
        {"JMicron maker, unknown chip", usbWith(0x152D, 0x9999), "SATA via USB (JMicron bridge)"},
    };
    for (const auto& c : cases) {
        const auto judged =
            report({attribute(9, 100, 100), attribute(12, 100, 0x7'0000'0102), attribute(12, 100, 5)}, [](auto&) {});
        // Only the drive passed here carries the USB facts; the report was judged for a drive
        // without any.
        const auto insight = DriveInsight::ata(judged, ataDrive(c.usb));
        const auto* interface = DriveSummaryField::first("Interface", insight.general);
        // A missing field comes back as a null pointer, so the test must stop here before the
        // value is read.
        ASSERT_NE(interface, nullptr) << c.name;
        EXPECT_EQ(interface->value, c.interface) << c.name;
        // Power cycles: the first attribute 12, low 32 bits.
        const auto* cycles = DriveSummaryField::first("Power cycles", insight.general);
        ASSERT_NE(cycles, nullptr) << c.name;
        // The raw value 0x7'0000'0102 has bits above the low 32 that must be dropped, leaving
        // 0x102, which is 258. The second attribute 12 would give 5 if the last entry won.
        EXPECT_EQ(cycles->value, "258") << c.name;
    }
}
