#pragma once

#include "Support/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Platform {

// One open disk that takes the read-only SCSI commands of `ReadOnlyCommand`:
// READ (10), READ (16), READ CAPACITY (10) and (16), and INQUIRY where the
// disk has a SCSI layer. The stand-in for the system's SCSI path to a disk
// that surface scans read through. Nothing sent through it can write.
class BlockDevice {
public:
    struct CommandFailure {
        enum class Kind {
            refused,     // not sent: outside the read-only set, malformed, or out of the disk's range
            deviceError, // the disk answered with an error (a medium error, an illegal request)
            timedOut,    // no answer within the time-out
            gone,        // the disk is no longer there; nothing more can be sent
            ioError,     // the system call failed otherwise
        };
        Kind kind = Kind::ioError;
        std::string description; // a plain English line for diagnostics logs
    };

    virtual ~BlockDevice() = default;

    // Sends one command block. The disk's data land at the start of `dataIn`,
    // whose size is the number of bytes the command is expected to return (0
    // for none). Gives how many bytes the disk returned.
    virtual Support::Result<std::size_t, CommandFailure> execute(std::span<const std::uint8_t> block,
                                                                 std::span<std::uint8_t> dataIn,
                                                                 double timeoutSeconds) = 0;

    // Memory of the device's own, `bytes` long, lent for the next read's
    // `dataIn`: a device that reads into memory of its own (to bound a read
    // by its time-out) puts the data straight there instead of copying them.
    // It stays the device's: ask again for every read. Empty (the default):
    // the caller reads into memory of its own.
    virtual std::span<std::uint8_t> readMemory(std::size_t) { return {}; }

    // True once the disk can take no further command until it is reset or
    // plugged in again. Disks that do not track this answer false.
    virtual bool stoppedAnswering() const { return false; }

    // What the device is, for diagnostics lines: "/dev/sda (SCSI)", "simulated disk4".
    virtual const std::string& description() const = 0;

    // Transfers of at most this many bytes are taken; larger ones are refused.
    static constexpr std::size_t maxTransferBytes = 16u * 1024u * 1024u;

    // The logical block sizes disks are read in, wherever a block size is
    // taken from a disk, the system or a file: powers of two from 512 bytes
    // to 64 KiB (a block sizes every read buffer).
    static constexpr std::uint64_t smallestBlockSize = 512;
    static constexpr std::uint64_t largestBlockSize = 64u * 1024u;
    static constexpr bool isUsableBlockSize(std::uint64_t bytes)
    {
        return bytes >= smallestBlockSize && bytes <= largestBlockSize && (bytes & (bytes - 1)) == 0;
    }

protected:
    BlockDevice() = default;
    BlockDevice(const BlockDevice&) = default;
    BlockDevice& operator=(const BlockDevice&) = default;
};

} // namespace Platform
