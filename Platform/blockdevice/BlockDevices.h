#pragma once

#include "Platform/Machine.h"
#include "Platform/blockdevice/BlockDevice.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Opens the disks of this machine, or of a simulated one, by their whole-disk
// name ("sda", "nvme0n1", "disk4") for reading.
class BlockDevices {
public:
    struct OpenFailure {
        std::string description;
    };

    virtual ~BlockDevices() = default;

    // The disk named, opened read-only. A name that is not a plain disk name
    // (lower-case letters and digits only) is refused before any path is made.
    virtual Support::Result<std::unique_ptr<BlockDevice>, OpenFailure> open(std::string_view name) const = 0;

    // The largest single read the system itself makes on the disk, in bytes;
    // nothing when the disk or the figure is unknown or not positive.
    virtual std::optional<std::int64_t> maxReadBytes(std::string_view name) const = 0;

    // The host's disks, or the simulated machine's "blockDevices" section. The
    // clock times the simulated disks' answers.
    static std::shared_ptr<const BlockDevices> forMachine(const Machine& machine,
                                                          Support::Clock& clock = Support::SystemClock::shared());
};

} // namespace Platform
