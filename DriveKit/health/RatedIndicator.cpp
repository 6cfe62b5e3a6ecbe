/*
 * Turns health readings into an ordered list of rated rows, each with a status and the figures it
 * is worded from. An NVMe reading maps straight to a fixed set of rows, whose status is a rule's
 * verdict or plain info. An ATA report goes through a builder that indexes the attributes by id,
 * appends a row for each reading present and remembers which ids those rows cover. The sweep for
 * other failing attributes relies on that memory, so it has to run after the rest. The finished
 * list is then moved out of the builder.
 */
#include "DriveKit/health/RatedIndicator.h"

#include "DriveKit/health/HealthReport.h"
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/smart/ata/ATARawReading.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"

#include <algorithm>
#include <map>
#include <set>

namespace DriveKit {

namespace {

using Row = RatedIndicator::Row;

// The rows of one ATA reading in the making. A row is rated by its own verdict
// (when the rules give one) together with the verdicts of its attributes
// against the drive's own thresholds, so a row never reads fine while an
// attribute behind it has crossed its threshold.
class ATARatings {
public:
    // Attributes are copied into the map, but the report itself is kept by reference and read
    // again by the final sweep, so it must outlive this object. `emplace` leaves an id that is
    // already present untouched.
    explicit ATARatings(const HealthReport& report) : report_(report)
    {
        // The first occurrence of an id is the one that counts.
        for (const auto& attribute : report.attributes) attributes_.emplace(attribute.id, attribute);
    }

    bool holds(std::uint8_t id) const { return attributes_.count(id) != 0; }
    // Throws std::out_of_range for an id the report lacks, so callers ask `holds` first.
    const ATAAttribute& attribute(std::uint8_t id) const { return attributes_.at(id); }

    // Appends a row rated by the worst of its verdicts; with none, or none worse
    // than healthy, it keeps its quiet status. Its attributes count as covered afterwards.
    RatedIndicator& add(Row row, std::optional<Verdict> own, const std::vector<std::uint8_t>& attributeIDs,
                        IndicatorStatus quiet)
    {
        std::vector<Verdict> verdicts;
        if (own) verdicts.push_back(*own);
        for (const auto id : attributeIDs) {
            // An id the drive does not report adds no verdict.
            if (holds(id)) verdicts.push_back(HealthRules::attribute(attribute(id)));
        }
        RatedIndicator rated;
        rated.row = row;
        rated.status = quiet;
        if (!verdicts.empty()) {
            // Raw values rank the verdicts: an own verdict of watch (1) beside an attribute rated
            // failing (3) makes the row failing.
            const Verdict worst = *std::max_element(verdicts.begin(), verdicts.end(), [](Verdict a, Verdict b) {
                return verdictRawValue(a) < verdictRawValue(b);
            });
            // A healthy result leaves the quiet status alone, so a row passed in as info does not
            // turn into ok.
            if (worst != Verdict::healthy) rated.status = indicatorStatus(worst);
        }
        // The sweep skips these ids from now on; their threshold state is already part of this
        // row's rating.
        covered_.insert(attributeIDs.begin(), attributeIDs.end());
        rows_.push_back(std::move(rated));
        // The reference holds only until the next row is appended, which may move the vector's
        // storage. Callers fill in their figure at once.
        return rows_.back();
    }

    // The count is only stored for display; a rule's view of it has to come in through `own`.
    RatedIndicator& addCount(Row row, std::uint64_t count, std::optional<Verdict> own,
                             const std::vector<std::uint8_t>& attributeIDs, IndicatorStatus quiet = IndicatorStatus::ok)
    {
        auto& rated = add(row, own, attributeIDs, quiet);
        rated.count = count;
        return rated;
    }

    // A row no rule rates; it covers no attribute.
    RatedIndicator& addInfo(Row row)
    {
        RatedIndicator rated;
        rated.row = row;
        rated.status = IndicatorStatus::info;
        rows_.push_back(std::move(rated));
        return rows_.back();
    }

    // One row for every attribute at or below its threshold that no row covers
    // yet, rated (like every row) by the first occurrence of its id.
    void addFailingAttributes()
    {
        // Walks the report's full list rather than the map, so a repeated id can come up twice.
        // Adding a row marks its id as covered, which keeps a second failing entry from getting
        // another row.
        for (const auto& failing : report_.attributes) {
            if (!failing.isFailingNow() || covered_.count(failing.id) != 0) continue;
            // No rule of its own applies, so the status comes from the attribute's verdict alone.
            auto& rated = addCount(Row::failingAttribute, failing.rawLow(), std::nullopt, {failing.id});
            rated.attribute = failing;
        }
    }

    // Callable only on an expiring builder, because it empties the list.
    std::vector<RatedIndicator> rows() && { return std::move(rows_); }

private:
    const HealthReport& report_;
    std::map<std::uint8_t, ATAAttribute> attributes_;
    std::set<std::uint8_t> covered_;
    std::vector<RatedIndicator> rows_;
};

// The self-test a row tells of: the latest that is not still running, else the latest.
const SelfTest::Entry& toldSelfTest(const std::vector<SelfTest::Entry>& entries)
{
    // Entries are searched from the front, the newest: running, passed, failed tells of the passed
    // one. The list must not be empty, since `front` is the fallback when every test is still
    // running.
    const auto done = std::find_if(entries.begin(), entries.end(), [](const SelfTest::Entry& entry) {
        return entry.outcome != SelfTest::Outcome::inProgress;
    });
    return done != entries.end() ? *done : entries.front();
}

RatedIndicator nvmeRow(Row row, IndicatorStatus status)
{
    RatedIndicator rated;
    rated.row = row;
    rated.status = status;
    return rated;
}

} // namespace

// Each reference into `rows` is used before the next `emplace_back`, which could invalidate it.
// Keep that order when adding a row.
std::vector<RatedIndicator> RatedIndicator::nvme(const NVMeHealth& health)
{
    const std::uint8_t warning = health.criticalWarning;
    const std::int64_t used = health.percentageUsed;
    // The drive's own low-spare bit goes to the spare rule along with the figures.
    const bool spareAlarm = (warning & 0x01) != 0;

    std::vector<RatedIndicator> rows;
    auto& life = rows.emplace_back(nvmeRow(Row::lifeLeft, indicatorStatus(HealthRules::percentageUsed(used))));
    // The bar stops at 0 beyond 100 % used, while the status above is rated from the unclamped
    // value.
    life.percent = used > 100 ? 0 : 100 - used;

    auto& spare = rows.emplace_back(nvmeRow(
        Row::availableSpare, indicatorStatus(HealthRules::spare(health.availableSpare, health.spareThreshold, spareAlarm))));
    spare.percent = health.availableSpare;
    spare.spareThreshold = health.spareThreshold;

    rows.emplace_back(nvmeRow(Row::mediaErrors, indicatorStatus(HealthRules::mediaErrors(health.mediaErrors)))).count =
        health.mediaErrors;
    rows.emplace_back(nvmeRow(Row::criticalWarnings, indicatorStatus(HealthRules::criticalWarning(warning))))
        .criticalWarning = warning;

    // The temperature bit rates the row; the temperature itself is not rated here.
    auto& temperature =
        rows.emplace_back(nvmeRow(Row::temperature, indicatorStatus(HealthRules::temperatureWarning(warning))));
    // Without a reading the field stays empty and the row is still listed.
    if (health.temperatureC) temperature.temperatureC = *health.temperatureC;

    rows.emplace_back(nvmeRow(Row::unsafeShutdowns, IndicatorStatus::info)).count = health.unsafeShutdowns;
    rows.emplace_back(nvmeRow(Row::errorLogEntries, IndicatorStatus::info)).count = health.errorLogEntries;
    return rows;
}

std::vector<RatedIndicator> RatedIndicator::ata(const HealthReport& report)
{
    if (!report.ata) return {};
    const ATAReadings& readings = *report.ata;
    ATARatings rows(report);

    // The ids behind the life figure vary with the reading, so they are passed along to be rated
    // and covered with it.
    if (readings.life) {
        rows.add(Row::lifeLeft, HealthRules::lifeLeft(*readings.life), readings.lifeAttributes, IndicatorStatus::ok)
            .percent = *readings.life;
    }
    if (readings.reallocated) {
        rows.addCount(Row::reallocatedSectors, *readings.reallocated, HealthRules::reallocated(*readings.reallocated), {5});
    }
    // No rule judges this count; only the attribute's own threshold can raise the row above ok.
    // The program and erase failure rows below work the same way.
    if (rows.holds(196)) {
        rows.addCount(Row::reallocationEvents, ATARawReading::counted(rows.attribute(196)), std::nullopt, {196});
    }
    if (readings.pending) {
        rows.addCount(Row::pendingSectors, *readings.pending,
                      HealthRules::pending(*readings.pending, readings.family.pendingNoise), {197});
    }
    if (readings.offlineUncorrectable) {
        rows.addCount(Row::offlineUncorrectable, *readings.offlineUncorrectable,
                      HealthRules::offlineUncorrectable(*readings.offlineUncorrectable), {198});
    }
    if (readings.reportedUncorrectable) {
        rows.addCount(Row::reportedUncorrectable, *readings.reportedUncorrectable,
                      HealthRules::reportedUncorrectable(*readings.reportedUncorrectable), {187});
    }
    if (rows.holds(181)) rows.addCount(Row::programFails, ATARawReading::counted(rows.attribute(181)), std::nullopt, {181});
    if (rows.holds(182)) rows.addCount(Row::eraseFails, ATARawReading::counted(rows.attribute(182)), std::nullopt, {182});
    // Zero timeouts give no row and leave 188 uncovered, so the sweep can still report that
    // attribute if it is at or below its threshold.
    if (readings.commandTimeouts && *readings.commandTimeouts > 0) {
        rows.addCount(Row::commandTimeouts, *readings.commandTimeouts,
                      HealthRules::commandTimeouts(*readings.commandTimeouts), {188});
    }
    if (readings.spinRetries) {
        rows.addCount(Row::spinRetries, *readings.spinRetries, HealthRules::spinRetries(*readings.spinRetries), {10});
    }
    // The check also meets the non-empty precondition of `toldSelfTest`.
    if (!report.selfTests.empty()) {
        const SelfTest::Entry& entry = toldSelfTest(report.selfTests);
        // A test that did not pass but is not judged worse than healthy shows as info, not ok. The
        // empty id list means no attribute affects this row.
        rows.add(Row::lastSelfTest, HealthRules::selfTest(entry), {},
                 entry.outcome == SelfTest::Outcome::passed ? IndicatorStatus::ok : IndicatorStatus::info)
            .selfTest = entry;
    }
    // Errors by themselves only change the row from ok to info; attribute 199 crossing its
    // threshold overrides either.
    if (readings.crcErrors) {
        rows.addCount(Row::crcErrors, *readings.crcErrors, std::nullopt, {199},
                      *readings.crcErrors == 0 ? IndicatorStatus::ok : IndicatorStatus::info);
    }
    if (readings.spare) {
        // When the reading names no source attribute the list stays empty, and the row rests on
        // the spare rule alone.
        std::vector<std::uint8_t> ids;
        if (readings.spareAttribute) ids.push_back(*readings.spareAttribute);
        std::optional<std::int64_t> threshold;
        if (readings.spareThreshold) threshold = *readings.spareThreshold;
        rows.add(Row::reservedSpace, HealthRules::spare(*readings.spare, threshold, false), ids, IndicatorStatus::ok)
            .percent = *readings.spare;
    }
    // Covers no id, so an attribute that supplies this figure can still appear in the sweep.
    if (report.dataWrittenBytes) rows.addInfo(Row::dataWritten).count = *report.dataWrittenBytes;
    if (readings.temperatureC) {
        std::vector<std::uint8_t> ids;
        if (readings.temperatureAttribute) ids.push_back(*readings.temperatureAttribute);
        rows.add(Row::temperature, HealthRules::ataTemperature(*readings.temperatureC, readings.isSSD), ids,
                 IndicatorStatus::ok)
            .temperatureC = *readings.temperatureC;
    }
    // Has to stay last: run earlier, it would give separate rows to attributes that a later row
    // covers.
    rows.addFailingAttributes();
    return std::move(rows).rows();
}

} // namespace DriveKit
