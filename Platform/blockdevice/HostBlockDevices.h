#pragma once

#include "Platform/blockdevice/BlockDevices.h"

#include <filesystem>

namespace Platform {

// This computer's disks: /dev/<name> opened read-only, facts from /sys/block.
class HostBlockDevices final : public BlockDevices {
public:
    explicit HostBlockDevices(std::filesystem::path sysRoot = "/sys", std::filesystem::path devRoot = "/dev");

    Support::Result<std::unique_ptr<BlockDevice>, OpenFailure> open(std::string_view name) const override;
    // /sys/block/<name>/queue/max_sectors_kb × 1024: the largest request the kernel builds for the disk.
    std::optional<std::int64_t> maxReadBytes(std::string_view name) const override;

private:
    std::filesystem::path sysRoot_;
    std::filesystem::path devRoot_;
};

} // namespace Platform
