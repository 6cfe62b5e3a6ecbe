/*
 * Turns the ratings of an NVMe log or an ATA report into the text rows of the health document.
 * Both ways in get their ratings from RatedIndicator and pass them through one wording step, which
 * gives each row its label, value text, status and percentage. Label and value come from two
 * separate switches over the same row kind, so a new kind needs a case in both. Nothing is kept
 * between calls.
 */
#include "DriveKit/document/HealthDocument.h"

#include "DriveKit/health/HealthReport.h"
#include "DriveKit/health/RatedIndicator.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"
#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Support/TextDirection.h"

#include <array>

// The rated rows of the health document, worded from the shared ratings.
// Labels and the words of the NVMe critical-warning bits are fixed English;
// numbers are either plain digits or grouped in the user's locale, fixed per row.
namespace DriveKit {

namespace {

using Indicator = HealthDocument::Indicator;
using Row = RatedIndicator::Row;

// Signed, so a temperature below zero keeps its sign; counts go through the unsigned grouped form
// instead.
std::string plain(std::int64_t value) { return std::to_string(value); }
std::string grouped(std::uint64_t value) { return LocalFormat::count(value); }

std::string documentLabel(const RatedIndicator& rated)
{
    switch (rated.row) {
    case Row::lifeLeft: return "Life left";
    case Row::availableSpare: return "Available spare";
    case Row::mediaErrors: return "Media and data integrity errors";
    case Row::criticalWarnings: return "Critical warnings";
    case Row::temperature: return "Temperature";
    case Row::unsafeShutdowns: return "Unsafe shutdowns";
    case Row::errorLogEntries: return "Error log entries";
    case Row::reallocatedSectors: return "Reallocated sectors";
    case Row::reallocationEvents: return "Reallocation events";
    case Row::pendingSectors: return "Pending sectors";
    case Row::offlineUncorrectable: return "Offline uncorrectable";
    case Row::reportedUncorrectable: return "Reported uncorrectable";
    case Row::programFails: return "Program fail count";
    case Row::eraseFails: return "Erase fail count";
    case Row::commandTimeouts: return "Command timeouts";
    case Row::spinRetries: return "Spin-up retries";
    case Row::lastSelfTest: return "Last self-test";
    case Row::crcErrors: return "Interface CRC errors";
    case Row::reservedSpace: return "Available reserved space";
    case Row::dataWritten: return "Data written";
    // This row is named by the attribute itself; the fixed word stands in when the rating carries
    // no attribute.
    case Row::failingAttribute: return rated.attribute ? rated.attribute->name() : "Attribute";
    }
    // The switch has no default, so a compiler can warn when a row kind is left out. A value
    // outside the listed ones gives an empty label.
    return {};
}

std::string documentValue(const RatedIndicator& rated)
{
    switch (rated.row) {
    case Row::lifeLeft:
    // An absent percentage is written as 0%, not left blank.
    case Row::reservedSpace: return plain(rated.percent.value_or(0)) + "%";
    case Row::availableSpare:
        // A spare of 100 with a threshold of 10 reads "100% (threshold 10%)".
        return plain(rated.percent.value_or(0)) + "% (threshold " + plain(rated.spareThreshold.value_or(0)) + "%)";
    case Row::criticalWarnings:
        // Zero is handled here because criticalText gives an empty string when no bit is set.
        return rated.criticalWarning != 0 ? Indicator::criticalText(rated.criticalWarning) : "None";
    case Row::temperature:
        // The unit is laid out for English whatever the user's locale, to match the fixed English
        // labels.
        return rated.temperatureC
                   ? Support::TextDirection::figureWithUnit(plain(*rated.temperatureC), "\u00B0C", Support::Locale::english())
                   : "Not reported";
    case Row::lastSelfTest:
        // Reads as the kind of test, a middle dot and the outcome; a rating without a test gives
        // an empty value.
        return rated.selfTest ? rated.selfTest->kindLabel() + " \u00B7 " + SelfTest::label(rated.selfTest->outcome)
                              : std::string();
    case Row::dataWritten: return HealthText::bytes(rated.count);
    case Row::mediaErrors:
    case Row::unsafeShutdowns:
    case Row::errorLogEntries:
    case Row::reallocatedSectors:
    case Row::reallocationEvents:
    case Row::pendingSectors:
    case Row::offlineUncorrectable:
    case Row::reportedUncorrectable:
    case Row::programFails:
    case Row::eraseFails:
    case Row::commandTimeouts:
    case Row::spinRetries:
    case Row::crcErrors:
    case Row::failingAttribute: return grouped(rated.count);
    }
    return {};
}

// Gives one row per rating, in the order received. The percentage travels beside the text as a
// number, so a reader of the row need not parse the value, and it stays absent where the rating
// has none.
std::vector<Indicator> worded(const std::vector<RatedIndicator>& ratings)
{
    std::vector<Indicator> rows;
    rows.reserve(ratings.size());
    for (const auto& rated : ratings) rows.push_back({documentLabel(rated), documentValue(rated), rated.status, rated.percent});
    return rows;
}

} // namespace

Indicator::Status Indicator::statusFor(Verdict verdict) { return indicatorStatus(verdict); }

std::string Indicator::criticalText(std::uint8_t criticalWarning)
{
    // The position in this array is the bit number in the warning byte, so the order must not
    // change. Bits 6 and 7 have no entry and add no words.
    constexpr std::array<std::string_view, 6> names{"spare low",     "temperature",   "reliability",
                                                    "read-only",     "backup failed", "persistent memory read-only"};
    std::string text;
    for (std::size_t bit = 0; bit < names.size(); ++bit) {
        // For 0x05 bits 0 and 2 are set, which gives "spare low, reliability"; the comma is added
        // only once some text is there.
        if ((criticalWarning & (1u << bit)) == 0) continue;
        if (!text.empty()) text += ", ";
        text += names[bit];
    }
    return text;
}

std::vector<Indicator> Indicator::nvme(const NVMeHealth& health) { return worded(RatedIndicator::nvme(health)); }

std::vector<Indicator> Indicator::ata(const HealthReport& report) { return worded(RatedIndicator::ata(report)); }

} // namespace DriveKit
