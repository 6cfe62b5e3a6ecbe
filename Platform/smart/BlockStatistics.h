#pragma once

#include "Platform/Machine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The cumulative counters the system's block layer keeps for one whole disk.
struct BlockCounters {
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
    std::uint64_t readErrors = 0;
    std::uint64_t writeErrors = 0;
    std::uint64_t readRetries = 0;
    std::uint64_t writeRetries = 0;

    bool operator==(const BlockCounters&) const = default;
};

// Reads a disk's block counters. Cheap: nothing is sent to the drive.
class BlockStatistics {
public:
    virtual ~BlockStatistics() = default;
    // Nothing when the disk is unknown or its counters cannot be read.
    virtual std::optional<BlockCounters> counters(std::string_view bsdName) const = 0;

    static std::shared_ptr<const BlockStatistics> forMachine(const Machine& machine);
};

// /sys/block/<disk>/stat: sectors read and written, in 512-byte units whatever
// the disk's block size. Linux keeps no per-disk error or retry counts there;
// those read as 0.
class HostBlockStatistics final : public BlockStatistics {
public:
    explicit HostBlockStatistics(std::string sysBlockFolder = "/sys/block");
    std::optional<BlockCounters> counters(std::string_view bsdName) const override;

    // The counters of one stat file's text; nothing when it is not one.
    static std::optional<BlockCounters> parseStat(std::string_view text);

private:
    std::string folder_;
};

// The machine file's "blockStatistics" section: disk name → counters.
class SimulatedBlockStatistics final : public BlockStatistics {
public:
    explicit SimulatedBlockStatistics(const SimulatedMachine& machine);
    std::optional<BlockCounters> counters(std::string_view bsdName) const override;

private:
    std::map<std::string, BlockCounters, std::less<>> disks_;
};

} // namespace Platform
