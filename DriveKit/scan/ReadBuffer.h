#pragma once

#include "DriveKit/smart/scsi/SCSIDrive.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace DriveKit::SurfaceScan {

// The memory a scan reads into. A drive that reads into memory of its own
// lends it (SCSIDrive::readMemory), so the data stay where the device put
// them. Otherwise the buffer's own, kept for the whole scan: page-aligned, so
// a transport can hand it to direct I/O without copying, and grown only to
// the largest read asked of it, never beyond `maxBytes`.
class ReadBuffer {
public:
    static constexpr std::size_t alignment = 4096;
    static constexpr std::size_t maxBytes = 16u * 1024u * 1024u;

    // `bytes` of memory for the next read of the drive; nothing when more
    // than `maxBytes` is asked or memory runs out. Asked again for every read:
    // lent memory is the drive's, and may change after a read fails.
    std::optional<std::span<std::uint8_t>> take(SCSIDrive& drive, std::uint64_t bytes);
    std::size_t capacity() const { return capacity_; }

private:
    struct Free {
        void operator()(std::uint8_t* memory) const;
    };
    std::unique_ptr<std::uint8_t, Free> memory_;
    std::size_t capacity_ = 0;
};

} // namespace DriveKit::SurfaceScan
