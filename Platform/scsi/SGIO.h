#pragma once

#include "Support/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Platform {

// What the kernel says about one SCSI command sent through SG_IO.
struct SGIOAnswer {
    std::uint8_t status = 0;        // the SCSI status byte (0x02: CHECK CONDITION)
    std::uint16_t hostStatus = 0;   // the kernel's DID_* code
    std::uint16_t driverStatus = 0; // the kernel's DRIVER_* code
    bool ok = false;                // no status, host or driver error was reported
    std::size_t senseLength = 0;    // sense bytes written into the caller's buffer
    std::size_t transferred = 0;    // data bytes read from the device

    // SG_IO host statuses.
    static constexpr std::uint16_t noConnect = 0x01;
    static constexpr std::uint16_t timedOut = 0x03;
    static constexpr std::uint8_t checkCondition = 0x02;
};

// Sends one command block (1 to 32 bytes) to the SCSI generic interface of an
// open block or sg device, with data, if any, moving from the device into
// `dataIn`. Interrupted calls are repeated. The error is the ioctl's errno
// (EINVAL for a block or buffer the interface cannot take).
Support::Result<SGIOAnswer, int> sendSGIO(int fd, std::span<const std::uint8_t> block, std::span<std::uint8_t> dataIn,
                                          std::span<std::uint8_t> sense, unsigned timeoutMilliseconds);

} // namespace Platform
