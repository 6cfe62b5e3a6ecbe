#include "DriveKit/document/HealthDocument.h"

#include "DriveKit/health/HealthReport.h"
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"
#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

// The rated rows of the health document. Labels and the words of the NVMe
// critical-warning bits are fixed English; numbers are either plain digits or
// grouped in the user's locale, fixed per row.
namespace DriveKit {

namespace {

using Indicator = HealthDocument::Indicator;
using Status = Indicator::Status;

std::string plain(std::int64_t value) { return std::to_string(value); }
std::string grouped(std::uint64_t value) { return LocalFormat::count(value); }

constexpr std::string_view degreesCelsius = " \u00B0C";

// One ATA row in the making: its own verdict and those of its related attributes.
struct RowRating {
    std::vector<Verdict> verdicts;
    Status quiet = Status::ok;

    // The worst verdict decides; nothing worse than healthy leaves the row's quiet status.
    Status status() const
    {
        if (verdicts.empty()) return quiet;
        const Verdict worst = *std::max_element(verdicts.begin(), verdicts.end(), [](Verdict a, Verdict b) {
            return verdictRawValue(a) < verdictRawValue(b);
        });
        return worst == Verdict::healthy ? quiet : Indicator::statusFor(worst);
    }
};

class ATARows {
public:
    explicit ATARows(const HealthReport& report) : report_(report)
    {
        // The first occurrence of an id is the one that counts.
        for (const auto& attribute : report.attributes) attributes_.emplace(attribute.id, attribute);
    }

    bool holds(std::uint8_t id) const { return attributes_.count(id) != 0; }
    const ATAAttribute& attribute(std::uint8_t id) const { return attributes_.at(id); }

    // Adds a row rated by its own verdict (when it has one) and those of its
    // related attributes that the table holds; the related ids are covered afterwards.
    void add(std::string label, std::string value, std::optional<Verdict> own, const std::vector<std::uint8_t>& related,
             Status quiet, std::optional<std::int64_t> percent = std::nullopt)
    {
        RowRating rating{{}, quiet};
        if (own) rating.verdicts.push_back(*own);
        for (const auto id : related) {
            if (holds(id)) rating.verdicts.push_back(HealthRules::attribute(attribute(id)));
        }
        rows_.push_back({std::move(label), std::move(value), rating.status(), percent});
        covered_.insert(related.begin(), related.end());
    }

    // A row that is not judged at all and covers nothing.
    void addInfo(std::string label, std::string value) { rows_.push_back({std::move(label), std::move(value), Status::info, {}}); }

    // One row for every attribute at or below its threshold that no row has covered yet.
    void addFailingAttributes()
    {
        for (const auto& attribute : report_.attributes) {
            if (!attribute.isFailingNow() || covered_.count(attribute.id) != 0) continue;
            // Rated, like every row, by the first occurrence of the id in the table.
            add(attribute.name(), grouped(attribute.rawLow()), std::nullopt, {attribute.id}, Status::ok);
        }
    }

    std::vector<Indicator> rows() && { return std::move(rows_); }

private:
    const HealthReport& report_;
    std::map<std::uint8_t, ATAAttribute> attributes_;
    std::set<std::uint8_t> covered_;
    std::vector<Indicator> rows_;
};

// The self-test a row describes: the latest that is not still running, else the latest.
const SelfTest::Entry& describedSelfTest(const std::vector<SelfTest::Entry>& entries)
{
    const auto done = std::find_if(entries.begin(), entries.end(),
                                   [](const SelfTest::Entry& entry) { return entry.outcome != SelfTest::Outcome::inProgress; });
    return done != entries.end() ? *done : entries.front();
}

} // namespace

Status Indicator::statusFor(Verdict verdict)
{
    switch (verdict) {
    case Verdict::healthy: return Status::ok;
    case Verdict::watch: return Status::watch;
    case Verdict::warning: return Status::warning;
    case Verdict::failing:
    case Verdict::failed: return Status::failing;
    case Verdict::unknown: return Status::ok;
    }
    return Status::ok;
}

std::string Indicator::criticalText(std::uint8_t criticalWarning)
{
    constexpr std::array<std::string_view, 6> names{"spare low",     "temperature",   "reliability",
                                                    "read-only",     "backup failed", "persistent memory read-only"};
    std::string text;
    for (std::size_t bit = 0; bit < names.size(); ++bit) {
        if ((criticalWarning & (1u << bit)) == 0) continue;
        if (!text.empty()) text += ", ";
        text += names[bit];
    }
    return text;
}

std::vector<Indicator> Indicator::nvme(const NVMeHealth& health)
{
    const std::uint8_t warning = health.criticalWarning;
    const std::int64_t used = health.percentageUsed;
    const std::int64_t lifeLeft = used > 100 ? 0 : 100 - used;
    const bool spareAlarm = (warning & 0x01) != 0;
    const bool temperatureAlarm = (warning & 0x02) != 0;

    std::vector<Indicator> rows;
    rows.push_back({"Life left", plain(lifeLeft) + "%", statusFor(HealthRules::percentageUsed(used)), lifeLeft});
    rows.push_back({"Available spare",
                    plain(health.availableSpare) + "% (threshold " + plain(health.spareThreshold) + "%)",
                    statusFor(HealthRules::spare(health.availableSpare, health.spareThreshold, spareAlarm)),
                    static_cast<std::int64_t>(health.availableSpare)});
    rows.push_back({"Media and data integrity errors", grouped(health.mediaErrors),
                    health.mediaErrors > 0 ? Status::warning : Status::ok, std::nullopt});
    rows.push_back({"Critical warnings", warning != 0 ? criticalText(warning) : "None",
                    statusFor(HealthRules::criticalWarning(warning)), std::nullopt});
    rows.push_back({"Temperature",
                    health.temperatureC ? plain(*health.temperatureC) + std::string(degreesCelsius) : "Not reported",
                    temperatureAlarm ? Status::watch : Status::ok, std::nullopt});
    rows.push_back({"Unsafe shutdowns", grouped(health.unsafeShutdowns), Status::info, std::nullopt});
    rows.push_back({"Error log entries", grouped(health.errorLogEntries), Status::info, std::nullopt});
    return rows;
}

std::vector<Indicator> Indicator::ata(const HealthReport& report)
{
    if (!report.ata) return {};
    const ATAReadings& readings = *report.ata;
    ATARows rows(report);

    if (readings.life) {
        rows.add("Life left", plain(*readings.life) + "%", HealthRules::lifeLeft(*readings.life),
                 readings.lifeAttributes, Status::ok, *readings.life);
    }
    if (readings.reallocated) {
        rows.add("Reallocated sectors", grouped(*readings.reallocated), HealthRules::reallocated(*readings.reallocated),
                 {5}, Status::ok);
    }
    if (rows.holds(196)) {
        rows.add("Reallocation events", grouped(rows.attribute(196).raw & 0xFFFFu), std::nullopt, {196}, Status::ok);
    }
    if (readings.pending) {
        rows.add("Pending sectors", grouped(*readings.pending),
                 HealthRules::pending(*readings.pending, readings.family.pendingNoise), {197}, Status::ok);
    }
    if (readings.offlineUncorrectable) {
        rows.add("Offline uncorrectable", grouped(*readings.offlineUncorrectable),
                 HealthRules::offlineUncorrectable(*readings.offlineUncorrectable), {198}, Status::ok);
    }
    if (readings.reportedUncorrectable) {
        rows.add("Reported uncorrectable", grouped(*readings.reportedUncorrectable),
                 HealthRules::reportedUncorrectable(*readings.reportedUncorrectable), {187}, Status::ok);
    }
    if (rows.holds(181)) {
        rows.add("Program fail count", grouped(rows.attribute(181).rawLow()), std::nullopt, {181}, Status::ok);
    }
    if (rows.holds(182)) {
        rows.add("Erase fail count", grouped(rows.attribute(182).rawLow()), std::nullopt, {182}, Status::ok);
    }
    if (readings.commandTimeouts && *readings.commandTimeouts > 0) {
        rows.add("Command timeouts", grouped(*readings.commandTimeouts), Verdict::watch, {188}, Status::ok);
    }
    if (readings.spinRetries) {
        rows.add("Spin-up retries", grouped(*readings.spinRetries), HealthRules::spinRetries(*readings.spinRetries),
                 {10}, Status::ok);
    }
    if (!report.selfTests.empty()) {
        const SelfTest::Entry& entry = describedSelfTest(report.selfTests);
        const bool failed = SelfTest::failed(entry.outcome);
        rows.add("Last self-test", entry.kindLabel() + " \u00B7 " + SelfTest::label(entry.outcome),
                 failed ? Verdict::failing : Verdict::healthy, {},
                 entry.outcome == SelfTest::Outcome::passed ? Status::ok : Status::info);
    }
    if (readings.crcErrors) {
        rows.add("Interface CRC errors", grouped(*readings.crcErrors), std::nullopt, {199},
                 *readings.crcErrors == 0 ? Status::ok : Status::info);
    }
    if (readings.spare) {
        std::vector<std::uint8_t> related;
        if (readings.spareAttribute) related.push_back(*readings.spareAttribute);
        std::optional<std::int64_t> threshold;
        if (readings.spareThreshold) threshold = *readings.spareThreshold;
        rows.add("Available reserved space", plain(*readings.spare) + "%",
                 HealthRules::spare(*readings.spare, threshold, false), related, Status::ok, *readings.spare);
    }
    if (report.dataWrittenBytes) rows.addInfo("Data written", HealthText::bytes(*report.dataWrittenBytes));
    if (readings.temperatureC) {
        std::vector<std::uint8_t> related;
        if (readings.temperatureAttribute) related.push_back(*readings.temperatureAttribute);
        rows.add("Temperature", plain(*readings.temperatureC) + std::string(degreesCelsius),
                 HealthRules::ataTemperature(*readings.temperatureC, readings.isSSD), related, Status::ok);
    }
    rows.addFailingAttributes();
    return std::move(rows).rows();
}

} // namespace DriveKit
