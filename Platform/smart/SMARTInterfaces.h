#pragma once

#include "Platform/smart/IOReturn.h"

#include <cstdint>
#include <span>

namespace Platform {

// One open connection to a drive's ATA SMART user client. Each operation is
// one ATA command; it blocks until the drive answers or the command times out.
// The connection closes when the object is destroyed.
class ATASMARTInterface {
public:
    virtual ~ATASMARTInterface() = default;

    // SMART RETURN STATUS: `thresholdExceeded` is written only on success.
    virtual IOReturn smartReturnStatus(bool& thresholdExceeded) = 0;
    // SMART READ DATA into the page (written only on success).
    virtual IOReturn smartReadData(std::span<std::uint8_t, 512> page) = 0;
    // SMART READ ATTRIBUTE THRESHOLDS into the page (written only on success).
    virtual IOReturn smartReadDataThresholds(std::span<std::uint8_t, 512> page) = 0;
    // SMART EXECUTE OFF-LINE IMMEDIATE: a short or extended self-test in off-line mode.
    virtual IOReturn smartExecuteOffLineImmediate(bool extendedTest) = 0;
    // SMART READ LOG of the log at `address` into the buffer, whose size is the byte count.
    virtual IOReturn smartReadLogAtAddress(std::uint32_t address, std::span<std::uint8_t> buffer) = 0;
    // IDENTIFY DEVICE into the buffer (the requested size); `reportedSize` is the size the device reported.
    virtual IOReturn getATAIdentifyData(std::span<std::uint8_t> buffer, std::uint32_t& reportedSize) = 0;
    // CHECK POWER MODE: `mode` is written only on success with the drive's
    // answer, its count register (00h standby … FFh active or idle). A drive in
    // standby answers without spinning up. A client that cannot ask answers
    // unsupported.
    virtual IOReturn checkPowerMode(std::uint8_t& mode)
    {
        (void)mode;
        return IOReturnCode::unsupported;
    }
};

// One open connection to an NVMe controller's SMART user client.
class NVMeSMARTInterface {
public:
    virtual ~NVMeSMARTInterface() = default;

    // Get Log Page, SMART / Health Information (02h), 512 bytes (written only on success).
    virtual IOReturn smartReadData(std::span<std::uint8_t, 512> log) = 0;
    // Identify: namespace 0 gives the Identify Controller data structure.
    virtual IOReturn getIdentifyData(std::span<std::uint8_t, 4096> identify, std::uint32_t namespaceID) = 0;
};

} // namespace Platform
