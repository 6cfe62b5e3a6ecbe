#pragma once

#include "DriveKit/model/DiagnosticsLog.h"
#include "DriveKit/smart/scsi/SCSIDrive.h"
#include "Platform/blockdevice/BlockDevice.h"
#include "Platform/blockdevice/BlockDevices.h"
#include "Support/Result.h"

#include <memory>
#include <string>
#include <string_view>

namespace DriveKit {

// A disk of this machine (or a simulated one) as a drive that takes SCSI
// commands, so the surface scan reads it as it reads a captured USB drive.
// Only the read-only command set reaches the disk; anything else fails here.
class BlockDeviceDrive final : public SCSIDrive {
public:
    explicit BlockDeviceDrive(std::unique_ptr<Platform::BlockDevice> device);

    // Opens the disk by its whole-disk name; refuses a name that is not plain
    // lower-case letters and digits before any path is made.
    static Support::Result<std::unique_ptr<BlockDeviceDrive>, std::string> open(const Platform::BlockDevices& devices,
                                                                               std::string_view name);

    Support::Result<std::vector<std::uint8_t>, CommandFailure>
    command(std::span<const std::uint8_t> block, std::int64_t dataIn, double timeoutSeconds) override;
    Support::Result<std::int64_t, CommandFailure> commandInto(std::span<const std::uint8_t> block,
                                                              std::span<std::uint8_t> dataIn,
                                                              double timeoutSeconds) override;
    std::span<std::uint8_t> readMemory(std::size_t bytes) override { return device_->readMemory(bytes); }
    DiagnosticsLog& log() override { return log_; }
    bool stoppedAnswering() const override { return device_->stoppedAnswering(); }

    Platform::BlockDevice& device() { return *device_; }

private:
    std::unique_ptr<Platform::BlockDevice> device_;
    DiagnosticsLog log_;
};

} // namespace DriveKit
