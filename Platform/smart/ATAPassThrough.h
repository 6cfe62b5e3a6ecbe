#pragma once

#include "Platform/smart/IOReturn.h"
#include "Platform/smart/SenseData.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The ATA commands of the SMART user client as SCSI ATA PASS-THROUGH (16)
// blocks, and the reading of what the SCSI layer answers. Pure functions: the
// host backend sends the blocks through SG_IO.
namespace Platform::ATAPassThrough {

// The ATA registers a command is sent with (28-bit commands: low bytes only).
struct Command {
    std::uint8_t command = 0;
    std::uint8_t features = 0;
    std::uint8_t count = 0;
    std::uint8_t lbaLow = 0;
    std::uint8_t lbaMid = 0;
    std::uint8_t lbaHigh = 0;
};

enum class Transfer {
    none,       // a non-data command whose registers come back as sense data (CK_COND)
    fromDevice, // PIO Data-In of `count` 512-byte blocks
};

std::array<std::uint8_t, 16> block(const Command& command, Transfer transfer);

// The SMART commands (B0h with LBA mid/high 4Fh/C2h) and IDENTIFY DEVICE.
Command smartReadData();
Command smartReadThresholds();
Command smartReturnStatus();
Command smartExecuteOffLineImmediate(bool extendedTest);
Command smartReadLog(std::uint8_t address, std::uint8_t blocks);
Command identifyDevice();

// What came back: the SCSI status byte, the transport's host and driver
// statuses, and the sense data.
struct Answer {
    std::uint8_t scsiStatus = 0;
    std::uint16_t hostStatus = 0;
    std::uint16_t driverStatus = 0;
    std::span<const std::uint8_t> sense;
};

struct Outcome {
    IOReturn status = IOReturnCode::success;
    std::optional<ATARegisters> registers; // when the translation returned them

    bool operator==(const Outcome&) const = default;
};

// The command's status code: a transport failure, a SCSI or ATA error mapped
// to its code, or success with the returned registers.
Outcome interpret(const Answer& answer);

// SMART RETURN STATUS's answer from the returned registers: false for LBA
// mid/high 4Fh/C2h, true for F4h/2Ch (a threshold exceeded), nothing otherwise.
std::optional<bool> thresholdExceeded(const ATARegisters& registers);

} // namespace Platform::ATAPassThrough
