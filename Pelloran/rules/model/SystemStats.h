#pragma once

#include "Platform/smart/BlockStatistics.h"
#include "Platform/system/SystemInfo.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Pelloran {

// One snapshot of the computer-wide figures the app shows beside its drives:
// swap, memory pressure, the start-up time, what was written to the internal
// drive since then, and what the app itself wrote and how much processor time
// it uses. The default value (every figure 0, pressure normal, no start-up
// date) is also what a figure keeps when it cannot be read.
struct SystemStats {
    enum class Pressure { normal, elevated, high };

    std::uint64_t swapUsedBytes = 0;
    std::uint64_t swapTotalBytes = 0;
    std::uint64_t swapOutBytesSinceBoot = 0; // pages swapped out since start-up × page size
    Pressure pressure = Pressure::normal;
    std::uint64_t writtenSinceBootBytes = 0; // written to the internal drive since start-up
    std::optional<Support::Date> bootDate;   // whole seconds
    std::uint64_t selfWrittenBytes = 0;      // what this process wrote to storage
    double selfCPUPercent = 0;               // percent of one core
    double selfCPUSeconds = 0;               // user plus system time since the process started
    double selfAliveSeconds = 0;             // seconds since the process started

    // Takes a snapshot. Never fails: each figure whose source cannot be read
    // keeps its default. `internalDrive` is the whole disk holding the
    // system (no name: nothing written since start-up). The processor share
    // is the average over the process's whole life, 0 in its first second.
    static SystemStats sample(const Platform::SystemInfo& system, const Platform::BlockStatistics& blocks,
                              const std::optional<std::string>& internalDrive);

    // The snapshot to keep when a new sample arrives: its processor share
    // becomes the one over the interval since the kept snapshot, measured
    // from an older sample while less than a second has passed.
    static SystemStats keeping(const SystemStats& stored, const SystemStats& fresh);

    // The kernel's level (1 normal, 2 warning, 4 critical, as the Mac numbers
    // them) as a pressure: above 3 high, above 1 elevated, else normal.
    static Pressure pressureOfLevel(int level);

    bool operator==(const SystemStats&) const = default;
};

// "Normal", "Elevated", "High": the stored raw value.
std::string_view pressureRawValue(SystemStats::Pressure pressure);
// The pressure's word in the current language.
std::string pressureTitle(SystemStats::Pressure pressure);

} // namespace Pelloran
