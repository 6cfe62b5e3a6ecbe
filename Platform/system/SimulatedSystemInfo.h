#pragma once

#include "Platform/system/SystemInfo.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

namespace Platform {

// The figures of a simulated machine, from its "system" section
// (fixtures/machines/README.md). A figure the section leaves out cannot be
// had, as when its kernel call fails. The process ages with the clock: its
// time alive runs from the section's start date to the clock's now.
class SimulatedSystemInfo final : public SystemInfo {
public:
    struct Figures {
        std::optional<Swap> swap;
        std::optional<std::uint64_t> swappedOutPages;
        std::uint64_t pageSize = 16384;
        std::optional<int> pressureLevel;
        std::optional<Support::Date> bootTime;
        std::optional<std::uint64_t> written;
        std::optional<double> cpuSeconds;
        std::optional<Support::Date> started;
    };

    // A missing section is a machine whose every call fails; a section that
    // does not fit the format is refused with the reason.
    static Support::Result<Figures, std::string> parseSection(const nlohmann::json* section);

    SimulatedSystemInfo(Figures figures, const Support::Clock& clock);

    std::optional<Swap> swapUsage() const override { return figures_.swap; }
    std::optional<std::uint64_t> swappedOutPages() const override { return figures_.swappedOutPages; }
    std::uint64_t pageSize() const override { return figures_.pageSize; }
    std::optional<int> memoryPressureLevel() const override { return figures_.pressureLevel; }
    std::optional<Support::Date> bootTime() const override { return figures_.bootTime; }
    std::optional<std::uint64_t> ownBytesWritten() const override { return figures_.written; }
    std::optional<ProcessTimes> ownTimes() const override;

private:
    Figures figures_;
    const Support::Clock& clock_;
};

} // namespace Platform
