#pragma once

#include "Platform/blockdevice/BlockDevice.h"
#include "Platform/blockdevice/BlockDevices.h"
#include "Platform/blockdevice/DeadlineReader.h"
#include "Platform/scsi/SGIO.h"
#include "Support/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Platform {

// A disk of this computer, opened read-only. Disks with a SCSI layer (SATA,
// SAS, USB storage) get the command blocks as they are, through SG_IO. Disks
// without one (NVMe, virtio, MMC) and regular files get them translated:
// READ (10) and READ (16) become aligned O_DIRECT reads at lba × block size,
// and READ CAPACITY is answered from the size the system reports. Either way
// only the read-only command set goes out, on a descriptor opened O_RDONLY,
// and every command ends within its time-out: SG_IO through the kernel's own
// command time-out, a translated read through a `DeadlineReader`.
class HostBlockDevice final : public BlockDevice {
public:
    using OpenFailure = BlockDevices::OpenFailure;

    enum class Route {
        scsi,       // SG_IO with the caller's command block
        directRead, // command blocks translated into reads of the device or file
    };

    // A whole disk by its name: /dev/<name>, its size from /sys/block/<name>.
    // The name must be a plain disk name; refused under tests (no real disk is
    // ever opened by a test).
    static Support::Result<std::unique_ptr<HostBlockDevice>, OpenFailure>
    openDisk(std::string_view name, const std::filesystem::path& sysRoot = "/sys",
             const std::filesystem::path& devRoot = "/dev");

    // A block device node or a regular file given by path (the benchmark's
    // way in). Anything else (a directory, a FIFO, a character device) is
    // refused; under tests only regular files are opened.
    static Support::Result<std::unique_ptr<HostBlockDevice>, OpenFailure> openPath(const std::filesystem::path& path);

    ~HostBlockDevice() override;
    HostBlockDevice(const HostBlockDevice&) = delete;
    HostBlockDevice& operator=(const HostBlockDevice&) = delete;

    Support::Result<std::size_t, CommandFailure> execute(std::span<const std::uint8_t> block,
                                                         std::span<std::uint8_t> dataIn,
                                                         double timeoutSeconds) override;
    // Translated reads lend their reader's memory (huge pages where the
    // system offers them); SG_IO reads go straight into any buffer.
    std::span<std::uint8_t> readMemory(std::size_t bytes) override;
    bool stoppedAnswering() const override { return gone_; }
    const std::string& description() const override { return description_; }

    // What the kernel's answer to one SG_IO command means: the bytes read, or
    // why not. A RECOVERED ERROR is a good read; DID_NO_CONNECT means the disk
    // is gone (Kind::gone).
    static Support::Result<std::size_t, CommandFailure> outcomeOf(const SGIOAnswer& answer,
                                                                  std::span<const std::uint8_t> sense,
                                                                  const std::string& commandName);

    Route route() const { return route_; }
    std::uint64_t totalBlocks() const { return totalBlocks_; }
    std::uint32_t blockSize() const { return blockSize_; }
    // True when the file system refused O_DIRECT, so translated reads may be
    // answered from the page cache.
    bool readsThroughCache() const { return throughCache_; }

private:
    HostBlockDevice(int fd, Route route, std::uint64_t totalBlocks, std::uint32_t blockSize, std::size_t memoryAlignment,
                    bool throughCache, std::string description);

    Support::Result<std::size_t, CommandFailure> sendThroughSG(std::span<const std::uint8_t> block,
                                                               std::span<std::uint8_t> dataIn, double timeoutSeconds);
    Support::Result<std::size_t, CommandFailure> translate(std::span<const std::uint8_t> block,
                                                           std::span<std::uint8_t> dataIn, double timeoutSeconds);
    Support::Result<std::size_t, CommandFailure> readBlocks(std::uint64_t lba, std::uint32_t blocks,
                                                            std::span<std::uint8_t> dataIn, double timeoutSeconds);
    CommandFailure failureFromErrno(int error, std::string_view what);

    int fd_ = -1;
    // Closes fd_ once neither this device nor a read of it still out needs it.
    std::shared_ptr<const int> descriptor_;
    Route route_ = Route::directRead;
    std::uint64_t totalBlocks_ = 0;
    std::uint32_t blockSize_ = 512;
    std::size_t memoryAlignment_ = 512;
    bool throughCache_ = false;
    bool gone_ = false;
    std::string description_;
    // Translated reads, each into the reader's aligned memory, within its time-out.
    std::unique_ptr<DeadlineReader> reader_;
};

} // namespace Platform
