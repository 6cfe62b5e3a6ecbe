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
// A counter the system does not keep is absent, never 0.
struct BlockCounters {
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
    std::optional<std::uint64_t> readErrors;
    std::optional<std::uint64_t> writeErrors;
    std::optional<std::uint64_t> readRetries;
    std::optional<std::uint64_t> writeRetries;
    // Commands that ended in error, reads and writes together, where the
    // system counts them only as one total; absent where it keeps the
    // directions apart (or keeps nothing).
    std::optional<std::uint64_t> errors;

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

// Linux's counters of a disk, from sysfs:
//   bytesRead, bytesWritten ← /sys/block/<disk>/stat, fields 3 and 7 (sectors
//                             read and written, 512-byte units whatever the
//                             disk's block size), × 512;
//   errors                  ← /sys/block/<disk>/device/ioerr_cnt (hexadecimal),
//                             which the SCSI layer keeps for its disks (SATA,
//                             SAS, USB): commands completed with an error;
//   readErrors, writeErrors, readRetries, writeRetries: absent, as Linux
//                             keeps no such counts per direction (nor any
//                             error count for NVMe, MMC or virtio disks).
class HostBlockStatistics final : public BlockStatistics {
public:
    explicit HostBlockStatistics(std::string sysBlockFolder = "/sys/block");
    std::optional<BlockCounters> counters(std::string_view bsdName) const override;

    // The counters of one stat file's text; nothing when it is not one.
    static std::optional<BlockCounters> parseStat(std::string_view text);
    // The count of an ioerr_cnt file's text ("0x1f\n"); nothing when it is not one.
    static std::optional<std::uint64_t> parseErrorCount(std::string_view text);

private:
    std::string folder_;
};

// The machine file's "blockStatistics" section: disk name → counters. A Mac's
// block-storage driver keeps all six counters, so a key left out reads as 0
// there, as its registry reads a missing one.
class SimulatedBlockStatistics final : public BlockStatistics {
public:
    explicit SimulatedBlockStatistics(const SimulatedMachine& machine);
    std::optional<BlockCounters> counters(std::string_view bsdName) const override;

private:
    std::map<std::string, BlockCounters, std::less<>> disks_;
};

} // namespace Platform
