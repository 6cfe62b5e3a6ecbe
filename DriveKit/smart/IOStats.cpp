/*
 * Takes timestamped samples of a drive's I/O counters and compares two of them. The caller keeps
 * an earlier sample and hands it to the newer one, which turns the differences into rates.
 */
#include "DriveKit/smart/IOStats.h"

#include "Support/Numbers.h"

#include <algorithm>
#include <chrono>

namespace DriveKit {

std::optional<IOStats> IOStats::read(const Platform::BlockStatistics& statistics, const Support::Clock& clock,
                                     std::string_view bsdName)
{
    IOStats stats;
    stats.sampledAt = clock.now();
    stats.sampledUptime = clock.uptime();
    const auto counters = statistics.counters(bsdName);
    if (!counters) return std::nullopt;
    stats.bytesRead = counters->bytesRead;
    stats.bytesWritten = counters->bytesWritten;
    stats.readErrors = counters->readErrors;
    stats.writeErrors = counters->writeErrors;
    stats.readRetries = counters->readRetries;
    stats.writeRetries = counters->writeRetries;
    stats.errors = counters->errors;
    return stats;
}

IOStats::Rates IOStats::rates(const IOStats& older) const
{
    const double elapsed = std::chrono::duration<double>(sampledUptime - older.sampledUptime).count();
    const double seconds = std::max(elapsed, 0.001);
    // Must come before the subtractions: the counters are unsigned, so a newer value below the
    // older one would wrap round to an enormous rate.
    if (isRestart(older)) return {};
    return {static_cast<double>(bytesRead - older.bytesRead) / seconds,
            static_cast<double>(bytesWritten - older.bytesWritten) / seconds};
}

bool IOStats::isRestart(const IOStats& older) const
{
    return bytesRead < older.bytesRead || bytesWritten < older.bytesWritten;
}

std::optional<std::uint64_t> IOStats::errorCount() const
{
    // The single total counts only when both directions are absent: 3 read errors and no write
    // counter give 3, whatever the total holds.
    if (!readErrors && !writeErrors) return errors;
    return Support::Numbers::saturatingAdd(readErrors.value_or(0), writeErrors.value_or(0));
}

} // namespace DriveKit
