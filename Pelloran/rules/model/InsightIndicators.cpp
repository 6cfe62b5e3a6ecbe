/*
 * Builds the DriveInsight of one drive from its NVMe health or its ATA report. Both entry points
 * take the same path: withGeneralRows makes the insight with its general rows, then each
 * RatedIndicator goes through worded, which puts together title, key, value text, note and status,
 * and the result is appended in the order the library gave. Ratings pass through unchanged; no
 * threshold is applied here. The texts are made in the language in use when the code runs, so an
 * insight made earlier keeps its earlier wording.
 */
#include "Pelloran/rules/model/DriveInsight.h"

#include "DriveKit/health/HealthReport.h"
#include "DriveKit/health/RatedIndicator.h"
#include "DriveKit/smart/ata/ATARawReading.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"
#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Support/ListText.h"
#include "Support/PieceLine.h"

#include <array>

// The rated indicators of NVMe and ATA drives: the drive library rates each
// row (the same ratings the health document shows); here each is worded for
// the Health data page, in the current language.
namespace Pelloran {

namespace {

using DriveKit::RatedIndicator;
using RatedRow = RatedIndicator::Row;

// Which entry point a row came from. It changes just two notes, those of lifeLeft and temperature;
// the other rows read the same for both protocols.
enum class Protocol { nvme, ata };

std::string percentText(std::int64_t value) { return DriveKit::LocalFormat::percent(value); }
std::string countText(std::uint64_t value) { return DriveKit::LocalFormat::count(value); }

// The Health data row a rated row stands for; nothing for a failing
// attribute, which is named after the attribute itself.
std::optional<InsightRow> insightRow(RatedRow row)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when the library gains a row. The return after the switch serves a value outside the
    // enumerators.
    switch (row) {
    case RatedRow::lifeLeft: return InsightRow::lifeLeft;
    case RatedRow::availableSpare: return InsightRow::availableSpare;
    case RatedRow::mediaErrors: return InsightRow::mediaErrors;
    case RatedRow::criticalWarnings: return InsightRow::criticalWarnings;
    case RatedRow::temperature: return InsightRow::temperature;
    case RatedRow::unsafeShutdowns: return InsightRow::unsafeShutdowns;
    case RatedRow::errorLogEntries: return InsightRow::errorLogEntries;
    case RatedRow::reallocatedSectors: return InsightRow::reallocatedSectors;
    case RatedRow::reallocationEvents: return InsightRow::reallocationEvents;
    case RatedRow::pendingSectors: return InsightRow::pendingSectors;
    case RatedRow::offlineUncorrectable: return InsightRow::offlineUncorrectable;
    case RatedRow::reportedUncorrectable: return InsightRow::reportedUncorrectable;
    case RatedRow::programFails: return InsightRow::programFails;
    case RatedRow::eraseFails: return InsightRow::eraseFails;
    case RatedRow::commandTimeouts: return InsightRow::commandTimeouts;
    case RatedRow::spinRetries: return InsightRow::spinRetries;
    case RatedRow::lastSelfTest: return InsightRow::lastSelfTest;
    case RatedRow::crcErrors: return InsightRow::crcErrors;
    case RatedRow::reservedSpace: return InsightRow::reservedSpace;
    case RatedRow::dataWritten: return InsightRow::dataWritten;
    case RatedRow::failingAttribute: return std::nullopt;
    }
    return std::nullopt;
}

// Picks the field of the rated indicator that its row fills: a percentage, a warning byte, a
// temperature, a self-test or a count. An absent percentage is worded as 0 percent, while an
// absent temperature has a text of its own and an absent self-test gives an empty value.
std::string indicatorValue(const RatedIndicator& rated)
{
    switch (rated.row) {
    case RatedRow::lifeLeft:
    case RatedRow::reservedSpace: return percentText(rated.percent.value_or(0));
    case RatedRow::availableSpare:
        return formatted("%@ (threshold %@)",
                         {percentText(rated.percent.value_or(0)), percentText(rated.spareThreshold.value_or(0))});
    case RatedRow::criticalWarnings:
        // Zero is handled apart because criticalWarningWords would join an empty list for it,
        // leaving the row without words.
        return rated.criticalWarning != 0 ? DriveInsight::criticalWarningWords(rated.criticalWarning)
                                          : text("insight.criticalWarnings.none");
    case RatedRow::temperature:
        return rated.temperatureC ? DriveKit::LocalFormat::celsius(*rated.temperatureC)
                                  : text("insight.temperature.notReported");
    case RatedRow::lastSelfTest:
        // Kind and outcome are joined as separate pieces, each already worded by the library.
        return rated.selfTest
                   ? Support::PieceLine::joined({rated.selfTest->kindLabel(), DriveKit::SelfTest::label(rated.selfTest->outcome)})
                   : std::string();
    case RatedRow::dataWritten: return DriveKit::HealthText::bytes(rated.count);
    case RatedRow::mediaErrors:
    case RatedRow::unsafeShutdowns:
    case RatedRow::errorLogEntries:
    case RatedRow::reallocatedSectors:
    case RatedRow::reallocationEvents:
    case RatedRow::pendingSectors:
    case RatedRow::offlineUncorrectable:
    case RatedRow::reportedUncorrectable:
    case RatedRow::programFails:
    case RatedRow::eraseFails:
    case RatedRow::commandTimeouts:
    case RatedRow::spinRetries:
    case RatedRow::crcErrors:
    case RatedRow::failingAttribute: return countText(rated.count);
    }
    return {};
}

// The explanation beside a value. Most rows have a fixed text; the protocol matters to two of
// them, the last self-test puts its hours in, and capacityBytes is used by dataWritten alone,
// which passes it on with the bytes written.
std::string indicatorNote(const RatedIndicator& rated, Protocol protocol, std::int64_t capacityBytes)
{
    switch (rated.row) {
    case RatedRow::lifeLeft:
        return protocol == Protocol::nvme ? text("100 \u2212 the drive's own Percentage Used")
                                          : text("The drive's own wear estimate");
    case RatedRow::availableSpare: return text("Reserve blocks for replacing worn ones");
    case RatedRow::mediaErrors: return text("Data the drive couldn't recover");
    case RatedRow::criticalWarnings: return text("The drive's own alarm bits");
    case RatedRow::temperature: return protocol == Protocol::nvme ? text("Composite, now") : text("Now");
    case RatedRow::unsafeShutdowns: return text("Power lost before the drive could finish; usually harmless");
    case RatedRow::errorLogEntries: return text("Commands the drive logged as failed; often benign");
    case RatedRow::reallocatedSectors: return text("Sectors replaced from the spare pool");
    case RatedRow::reallocationEvents: return text("Times the drive remapped a sector");
    case RatedRow::pendingSectors: return text("Waiting to be remapped; unreadable now");
    case RatedRow::offlineUncorrectable: return text("Found unreadable by the drive's own scan");
    case RatedRow::reportedUncorrectable: return text("Errors the drive couldn't fix");
    case RatedRow::programFails: return text("Writes the flash refused");
    case RatedRow::eraseFails: return text("Erases the flash refused");
    case RatedRow::commandTimeouts: return text("Often the cable or power, sometimes the drive");
    case RatedRow::spinRetries: return text("A hard drive struggling to spin up");
    case RatedRow::lastSelfTest: {
        const std::int64_t hours = rated.selfTest ? rated.selfTest->powerOnHours : 0;
        // The plural form is chosen from an unsigned count, so a negative figure counts as 0
        // there; cast directly, −1 would wrap to the largest 64-bit number. A missing self-test
        // also gives 0 hours.
        return formattedPlural("At %lld power-on hours", hours > 0 ? static_cast<std::uint64_t>(hours) : 0, {hours});
    }
    case RatedRow::crcErrors: return text("Usually the cable or enclosure, not the drive");
    case RatedRow::reservedSpace: return text("Spare blocks left");
    case RatedRow::dataWritten: return DriveSummary::writtenNote(rated.count, capacityBytes);
    case RatedRow::failingAttribute: return text("Below the drive's own threshold");
    }
    return {};
}

// Turns one rated row into the indicator the page shows. The title follows the language, but the
// key must not, since rows are found by it; that is why the two come from separate calls on the
// same InsightRow.
DriveInsight::Indicator worded(const RatedIndicator& rated, Protocol protocol, std::int64_t capacityBytes)
{
    DriveInsight::Indicator indicator;
    if (const auto row = insightRow(rated.row)) {
        indicator.label = insightRowTitle(*row);
        indicator.key = std::string(insightRowRawValue(*row));
    } else {
        // An attribute's English name, untranslated, is both its title and its key.
        const std::string name = rated.attribute ? rated.attribute->name() : std::string("Attribute");
        indicator.label = name;
        indicator.key = name;
    }
    indicator.value = indicatorValue(rated);
    // The percentage is handed on as the optional it is, so a row without one stays
    // distinguishable here even where its value text reads 0 percent.
    indicator.health = rated.percent;
    indicator.status = rated.status;
    indicator.note = indicatorNote(rated, protocol, capacityBytes);
    return indicator;
}

// How an ATA drive is attached: "SATA", or through a USB bridge.
std::string ataInterface(const DriveKit::Drive& drive)
{
    if (!drive.usb) return "SATA";
    const auto bridge = drive.usb->bridge();
    // A vendor that starts with "0x" is a number standing in for a name, so the label leaves it
    // out: "0x1234" gives the plain USB text, while a name is shown in brackets. Searching
    // backwards from position 0 tests the start of the string and nothing further in.
    if (bridge.vendor.rfind("0x", 0) == 0) return text("SATA via USB");
    return formatted("SATA via USB (%@ bridge)", {bridge.vendor});
}

// The power-cycle count of attribute 12 (its first occurrence), in the bits the rules count.
std::optional<std::uint64_t> powerCycles(const std::vector<DriveKit::ATAAttribute>& attributes)
{
    for (const auto& attribute : attributes) {
        // Without an attribute 12 the loop runs out and the function returns nothing, which ata
        // passes to withGeneralRows as an absent count.
        if (attribute.id == 12) return DriveKit::ATARawReading::counted(attribute);
    }
    return std::nullopt;
}

} // namespace

std::string DriveInsight::criticalWarningWords(std::uint8_t criticalWarning)
{
    // A word's place in the array is its bit number, so the order must not change. For 0x05, bits
    // 0 and 2 are set and the list holds "spare low" and "reliability", in that order.
    constexpr std::array<std::string_view, 6> words{"spare low",     "temperature",   "reliability",
                                                    "read-only",     "backup failed", "persistent memory read-only"};
    std::vector<std::string> set;
    for (std::size_t bit = 0; bit < words.size(); ++bit) {
        // Each word is translated before the join, and the join follows the current locale, so
        // both the words and the way they are listed suit the reader's language.
        if ((criticalWarning & (1u << bit)) != 0) set.push_back(text(words[bit]));
    }
    return Support::ListText::narrowAnd(set, Support::Locale::current());
}

// The transfer mode is made with no SATA link, as NVMe health carries none; ata passes the link
// from its report instead.
DriveInsight DriveInsight::nvme(const DriveKit::NVMeHealth& health, const DriveKit::Drive& drive)
{
    // Any transport other than internalNVMe is worded as Thunderbolt, so a new NVMe transport
    // would need its own case here.
    const std::string interface = drive.transport == DriveKit::Transport::internalNVMe ? text("NVMe, internal")
                                                                                       : text("NVMe over Thunderbolt");
    DriveInsight insight = withGeneralRows(drive, health.model, health.serial, health.firmware, health.powerOnHours,
                                           health.powerCycles, interface, DriveKit::TransferMode::make(drive, std::nullopt));
    for (const auto& rated : RatedIndicator::nvme(health)) {
        insight.indicators.push_back(worded(rated, Protocol::nvme, drive.sizeBytes));
    }
    // These minutes come from the NVMe health alone. They are set as plain fields rather than
    // added as indicators; ata does not set them.
    insight.warningTempMinutes = health.warningTempMinutes;
    insight.criticalTempMinutes = health.criticalTempMinutes;
    return insight;
}

// Works as nvme does, except that the power cycles have to be found among the raw attributes and
// the interface text depends on whether a USB bridge sits in between.
DriveInsight DriveInsight::ata(const DriveKit::HealthReport& report, const DriveKit::Drive& drive)
{
    DriveInsight insight = withGeneralRows(drive, report.model, report.serial, report.firmware, report.powerOnHours,
                                           powerCycles(report.attributes), ataInterface(drive),
                                           DriveKit::TransferMode::make(drive, report.sataLink));
    for (const auto& rated : RatedIndicator::ata(report)) {
        insight.indicators.push_back(worded(rated, Protocol::ata, drive.sizeBytes));
    }
    return insight;
}

} // namespace Pelloran
