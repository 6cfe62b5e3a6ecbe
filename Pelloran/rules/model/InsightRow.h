#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Pelloran {

// The rows the Health data page can show for a drive. Each has a stable English
// key (its raw value), stored in the shared files as a row's key, and a
// localized title. Code finds a row by its key, never by its title.
enum class InsightRow {
    volumes,
    device,
    model,
    serial,
    firmware,
    capacity,
    sectorSize,
    interface,
    transferMode,
    sataTransferMode,
    powerOnTime,
    powerCycles,
    smartStatus,
    lifeLeft,
    availableSpare,
    mediaErrors,
    criticalWarnings,
    temperature,
    unsafeShutdowns,
    errorLogEntries,
    reallocatedSectors,
    reallocationEvents,
    pendingSectors,
    offlineUncorrectable,
    reportedUncorrectable,
    programFails,
    eraseFails,
    commandTimeouts,
    spinRetries,
    lastSelfTest,
    crcErrors,
    reservedSpace,
    dataWritten,
    readErrors,
    writeErrors,
    readRetries,
    writeRetries,
};

inline constexpr std::size_t insightRowCount = 37;

// Every row, in the page's order.
const std::array<InsightRow, insightRowCount>& allInsightRows();
// The stable English key: "Transfer mode", "S.M.A.R.T. status". Never translated.
std::string_view insightRowRawValue(InsightRow row);
// The row whose key is exactly the text (case and punctuation count).
std::optional<InsightRow> insightRowFromRawValue(std::string_view rawValue);
// The row's title in the user's language.
std::string insightRowTitle(InsightRow row);

} // namespace Pelloran
