/*
 * Turns readings of the system and of the block counters into one snapshot, and works out a recent
 * processor share from two of them. `sample` fills a snapshot whose share is a lifetime average.
 * `keeping` then takes the kept snapshot and the fresh one and replaces that average using the
 * running processor and alive seconds both carry, so those two fields must travel with the share.
 */
#include "Pelloran/rules/model/SystemStats.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/Numbers.h"

#include <chrono>
#include <cmath>

namespace Pelloran {

SystemStats::Pressure SystemStats::pressureOfLevel(int level)
{
    if (level > 3) return Pressure::high;
    if (level > 1) return Pressure::elevated;
    return Pressure::normal;
}

SystemStats SystemStats::sample(const Platform::SystemInfo& system, const Platform::BlockStatistics& blocks,
                                const std::optional<std::string>& internalDrive)
{
    SystemStats stats;
    if (const auto swap = system.swapUsage()) {
        stats.swapTotalBytes = swap->totalBytes;
        stats.swapUsedBytes = swap->usedBytes;
    }
    if (const auto pages = system.swappedOutPages()) {
        // The product saturates, so a huge page count gives the largest figure instead of wrapping
        // round to a small one.
        stats.swapOutBytesSinceBoot = Support::Numbers::saturatingMultiply(*pages, system.pageSize());
    }
    if (const auto level = system.memoryPressureLevel()) stats.pressure = pressureOfLevel(*level);
    if (const auto boot = system.bootTime()) stats.bootDate = std::chrono::floor<std::chrono::seconds>(*boot);
    if (internalDrive) {
        if (const auto counters = blocks.counters(*internalDrive)) stats.writtenSinceBootBytes = counters->bytesWritten;
    }
    if (const auto written = system.ownBytesWritten()) stats.selfWrittenBytes = *written;
    if (const auto times = system.ownTimes()) {
        stats.selfCPUSeconds = times->cpuSeconds;
        stats.selfAliveSeconds = times->aliveSeconds;
        // 3 s of processor time over 60 s alive gives 5. Without the guard, a process just started
        // would divide by nearly 0.
        if (stats.selfAliveSeconds > 1.0) stats.selfCPUPercent = stats.selfCPUSeconds / stats.selfAliveSeconds * 100.0;
    }
    return stats;
}

SystemStats SystemStats::keeping(const SystemStats& stored, const SystemStats& fresh)
{
    // A kept snapshot without an alive time gives the interval no starting point, so the fresh
    // lifetime average stands.
    if (!(stored.selfAliveSeconds > 0)) return fresh;
    SystemStats kept = fresh;
    // Negative when the fresh times could not be read (0 minus the older value); the stored share
    // and seconds are then kept.
    const double interval = fresh.selfAliveSeconds - stored.selfAliveSeconds;
    if (interval >= 1.0) {
        // From 2 s used at 100 s alive to 5 s used at 110 s alive: 3 / 10 × 100 = 30.
        const double percent = (fresh.selfCPUSeconds - stored.selfCPUSeconds) / interval * 100.0;
        kept.selfCPUPercent = (std::isnan(percent) || percent < 0) ? 0 : percent;
    } else {
        // Too short to measure: the next interval runs from the older sample.
        kept.selfCPUPercent = stored.selfCPUPercent;
        // Both seconds stay with the old share: after 100.0, a sample at 100.4 keeps 100.0, and
        // one at 101.2 measures 1.2 s. Otherwise frequent samples would never span a full second.
        kept.selfCPUSeconds = stored.selfCPUSeconds;
        kept.selfAliveSeconds = stored.selfAliveSeconds;
    }
    return kept;
}

std::string_view pressureRawValue(SystemStats::Pressure pressure)
{
    switch (pressure) {
    case SystemStats::Pressure::normal: return "Normal";
    case SystemStats::Pressure::elevated: return "Elevated";
    case SystemStats::Pressure::high: return "High";
    }
    return "Normal";
}

std::string pressureTitle(SystemStats::Pressure pressure)
{
    switch (pressure) {
    case SystemStats::Pressure::normal: return text("pressure.normal");
    case SystemStats::Pressure::elevated: return text("pressure.elevated");
    case SystemStats::Pressure::high: return text("pressure.high");
    }
    return text("pressure.normal");
}

} // namespace Pelloran
