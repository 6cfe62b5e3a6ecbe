/*
 * Ties each InsightRow to its English key through one table and answers lookups from it in both
 * directions. Row to key indexes the table by the enumerator's value; key to row searches it. The
 * title is looked up in the catalog under that same key, so changing a key affects both which
 * stored rows still match and which translation is found.
 */
#include "Pelloran/rules/model/InsightRow.h"

#include "Pelloran/rules/catalog/PelloranText.h"

namespace Pelloran {

namespace {

struct RowKey {
    InsightRow row;
    std::string_view rawValue;
};

// Entries must stand in the enum's order, because insightRowRawValue uses the enumerator as an
// index: lifeLeft is 13, so its key is read from rowKeys[13]. A new row needs an enumerator, an
// entry at the same place and a larger insightRowCount. One entry too few would still compile,
// leaving a last element of volumes with an empty key.
constexpr std::array<RowKey, insightRowCount> rowKeys{{
    {InsightRow::volumes, "Volumes"},
    {InsightRow::device, "Device"},
    {InsightRow::model, "Model"},
    {InsightRow::serial, "Serial"},
    {InsightRow::firmware, "Firmware"},
    {InsightRow::capacity, "Capacity"},
    {InsightRow::sectorSize, "Sector size"},
    {InsightRow::interface, "Interface"},
    {InsightRow::transferMode, "Transfer mode"},
    {InsightRow::sataTransferMode, "SATA transfer mode"},
    {InsightRow::powerOnTime, "Power-on time"},
    {InsightRow::powerCycles, "Power cycles"},
    {InsightRow::smartStatus, "S.M.A.R.T. status"},
    {InsightRow::lifeLeft, "Life left"},
    {InsightRow::availableSpare, "Available spare"},
    {InsightRow::mediaErrors, "Media and data integrity errors"},
    {InsightRow::criticalWarnings, "Critical warnings"},
    {InsightRow::temperature, "Temperature"},
    {InsightRow::unsafeShutdowns, "Unsafe shutdowns"},
    {InsightRow::errorLogEntries, "Error log entries"},
    {InsightRow::reallocatedSectors, "Reallocated sectors"},
    {InsightRow::reallocationEvents, "Reallocation events"},
    {InsightRow::pendingSectors, "Pending sectors"},
    {InsightRow::offlineUncorrectable, "Offline uncorrectable"},
    {InsightRow::reportedUncorrectable, "Reported uncorrectable"},
    {InsightRow::programFails, "Program fail count"},
    {InsightRow::eraseFails, "Erase fail count"},
    {InsightRow::commandTimeouts, "Command timeouts"},
    {InsightRow::spinRetries, "Spin-up retries"},
    {InsightRow::lastSelfTest, "Last self-test"},
    {InsightRow::crcErrors, "Interface CRC errors"},
    {InsightRow::reservedSpace, "Available reserved space"},
    {InsightRow::dataWritten, "Data written"},
    {InsightRow::readErrors, "Read errors"},
    {InsightRow::writeErrors, "Write errors"},
    {InsightRow::readRetries, "Read retries"},
    {InsightRow::writeRetries, "Write retries"},
}};

} // namespace

const std::array<InsightRow, insightRowCount>& allInsightRows()
{
    // Filled on the first call, which the language makes thread-safe for a local static; the
    // returned reference then stays valid until the process exits.
    static const auto rows = [] {
        std::array<InsightRow, insightRowCount> list{};
        for (std::size_t i = 0; i < insightRowCount; ++i) list[i] = rowKeys[i].row;
        return list;
    }();
    return rows;
}

std::string_view insightRowRawValue(InsightRow row) { return rowKeys[static_cast<std::size_t>(row)].rawValue; }

std::optional<InsightRow> insightRowFromRawValue(std::string_view rawValue)
{
    // The keys are distinct, so the first match is the one match. An unknown or empty text gives
    // nothing.
    for (const auto& entry : rowKeys) {
        if (entry.rawValue == rawValue) return entry.row;
    }
    return std::nullopt;
}

std::string insightRowTitle(InsightRow row) { return text(insightRowRawValue(row)); }

} // namespace Pelloran
