#pragma once

#include "Platform/Machine.h"
#include "Support/Clock.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Platform {

// The kernel's figures about the whole computer and about this process that
// the app shows beside its drives: swap, memory pressure, the start-up time,
// and the process's own writes and processor time. Each call is one small
// read; a figure that cannot be had is nothing, and the caller keeps its
// default for it.
class SystemInfo {
public:
    // The levels of memory pressure, numbered as the Mac's kernel numbers
    // them, so that both backends answer in one scale.
    static constexpr int pressureNormal = 1;
    static constexpr int pressureWarning = 2;
    static constexpr int pressureCritical = 4;

    struct Swap {
        std::uint64_t totalBytes = 0; // the size of every swap area together
        std::uint64_t usedBytes = 0;  // how much of it is in use
        bool operator==(const Swap&) const = default;
    };

    struct ProcessTimes {
        double cpuSeconds = 0;   // user plus system time this process has used
        double aliveSeconds = 0; // seconds since this process started
        bool operator==(const ProcessTimes&) const = default;
    };

    virtual ~SystemInfo() = default;

    virtual std::optional<Swap> swapUsage() const = 0;
    // Pages written out to swap since the computer started.
    virtual std::optional<std::uint64_t> swappedOutPages() const = 0;
    // The size of the pages `swappedOutPages` counts, in bytes.
    virtual std::uint64_t pageSize() const = 0;
    // The current memory pressure on the scale above (other numbers may come
    // from a simulated machine; callers rank them).
    virtual std::optional<int> memoryPressureLevel() const = 0;
    // When the computer started, as precisely as the kernel tells.
    virtual std::optional<Support::Date> bootTime() const = 0;
    // Bytes this process has caused to be written to storage.
    virtual std::optional<std::uint64_t> ownBytesWritten() const = 0;
    virtual std::optional<ProcessTimes> ownTimes() const = 0;

    // The host's /proc, or the machine file's "system" section. The clock
    // (which must outlive the result) ages a simulated process.
    static std::shared_ptr<const SystemInfo> forMachine(const Machine& machine, const Support::Clock& clock);
};

} // namespace Platform
