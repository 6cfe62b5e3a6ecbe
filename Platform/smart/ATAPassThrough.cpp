#include "Platform/smart/ATAPassThrough.h"

namespace Platform::ATAPassThrough {

namespace {

constexpr std::uint8_t smart = 0xB0;
constexpr std::uint8_t smartLbaMid = 0x4F;
constexpr std::uint8_t smartLbaHigh = 0xC2;

Command smartCommand(std::uint8_t feature, std::uint8_t count = 1, std::uint8_t lbaLow = 0)
{
    return Command{smart, feature, count, lbaLow, smartLbaMid, smartLbaHigh};
}

// SCSI status bytes and transport codes of the Linux SCSI layer.
constexpr std::uint8_t checkCondition = 0x02;
constexpr std::uint8_t busyStatus = 0x08;
constexpr std::uint8_t reservationConflict = 0x18;
constexpr std::uint8_t taskSetFull = 0x28;
constexpr std::uint16_t didNoConnect = 0x01;
constexpr std::uint16_t didBusBusy = 0x02;
constexpr std::uint16_t didTimeOut = 0x03;
constexpr std::uint16_t didBadTarget = 0x04;
constexpr std::uint16_t didAbort = 0x05;
constexpr std::uint16_t driverTimeout = 0x06;
constexpr std::uint16_t driverSense = 0x08;

constexpr std::uint8_t illegalRequest = 0x5;
constexpr std::uint8_t invalidOperationCode = 0x20; // additional sense code

// ATA status bits: ERR (0) and DF, device fault (5); error bit ABRT (2).
bool ataFailed(const ATARegisters& registers) { return (registers.status & 0x21) != 0; }
bool ataAborted(const ATARegisters& registers) { return (registers.error & 0x04) != 0; }

IOReturn fromSenseKey(const SenseData& sense)
{
    switch (sense.senseKey) {
    case 0x0: // no sense
    case 0x1: // recovered error: a CK_COND answer carrying the registers
        if (sense.registers && ataFailed(*sense.registers)) {
            return ataAborted(*sense.registers) ? IOReturnCode::unsupported : IOReturnCode::deviceError;
        }
        return IOReturnCode::success;
    case 0x2: return IOReturnCode::notReady;
    case 0x3: return IOReturnCode::ioError; // medium error
    case 0x4: return IOReturnCode::deviceError; // hardware error
    case 0x5: return IOReturnCode::unsupported; // illegal request: the translation does not take the block
    case 0x6: return IOReturnCode::notReady; // unit attention
    case 0x7: return IOReturnCode::notPermitted; // data protect
    case 0xB: // aborted command; an ATA abort means the drive refused the command
        if (sense.registers && ataAborted(*sense.registers)) return IOReturnCode::unsupported;
        return IOReturnCode::deviceError;
    default: return IOReturnCode::ioError;
    }
}

} // namespace

std::array<std::uint8_t, 16> block(const Command& command, Transfer transfer)
{
    // Byte 1: protocol in bits 4..1 (3 non-data, 4 PIO Data-In). Byte 2: CK_COND
    // for non-data commands, so the registers come back; for Data-In, T_DIR from
    // the device, BYTE_BLOCK 1, T_LENGTH in the sector count.
    const bool data = transfer == Transfer::fromDevice;
    const std::uint8_t protocol = data ? 0x08 : 0x06;
    const std::uint8_t flags = data ? 0x0E : 0x20;
    return {0x85, protocol, flags, 0x00, command.features, 0x00, command.count, 0x00, command.lbaLow,
            0x00, command.lbaMid, 0x00, command.lbaHigh, 0x00, command.command, 0x00};
}

std::array<std::uint8_t, 12> block12(const Command& command, Transfer transfer)
{
    // Bytes 1 and 2 as in the 16-byte block; the registers follow without
    // their (unused) upper halves: features, count, LBA low, mid, high,
    // device, command, reserved, control.
    const auto sixteen = block(command, transfer);
    return {0xA1, sixteen[1], sixteen[2], command.features, command.count, command.lbaLow,
            command.lbaMid, command.lbaHigh, 0x00, command.command, 0x00, 0x00};
}

Command smartReadData() { return smartCommand(0xD0); }
Command smartReadThresholds() { return smartCommand(0xD1); }
Command smartReturnStatus() { return smartCommand(0xDA, 0); }
Command smartExecuteOffLineImmediate(bool extendedTest)
{
    // Subcommand in LBA low: 1 short, 2 extended, both in off-line mode.
    return smartCommand(0xD4, 0, extendedTest ? 2 : 1);
}
Command smartReadLog(std::uint8_t address, std::uint8_t blocks) { return smartCommand(0xD5, blocks, address); }
Command identifyDevice() { return Command{0xEC, 0, 1, 0, 0, 0}; }
Command checkPowerMode() { return Command{0xE5, 0, 0, 0, 0, 0}; }

Outcome interpret(const Answer& answer)
{
    switch (answer.hostStatus) {
    case 0: break;
    case didNoConnect:
    case didBadTarget: return {IOReturnCode::noDevice, std::nullopt};
    case didBusBusy: return {IOReturnCode::busy, std::nullopt};
    case didTimeOut: return {IOReturnCode::timeout, std::nullopt};
    case didAbort: return {IOReturnCode::aborted, std::nullopt};
    default: return {IOReturnCode::ioError, std::nullopt};
    }
    const std::uint16_t driver = answer.driverStatus & 0x0F;
    if (driver == driverTimeout) return {IOReturnCode::timeout, std::nullopt};
    if (driver != 0 && driver != driverSense) return {IOReturnCode::ioError, std::nullopt};

    const auto sense = SenseData::parse(answer.sense);
    const std::optional<ATARegisters> registers = sense ? sense->registers : std::nullopt;
    switch (answer.scsiStatus & 0x3E) {
    case 0x00: // good
        if (registers && ataFailed(*registers)) {
            return {ataAborted(*registers) ? IOReturnCode::unsupported : IOReturnCode::deviceError, registers};
        }
        return {IOReturnCode::success, registers};
    case checkCondition: {
        if (!sense) return {IOReturnCode::ioError, std::nullopt};
        Outcome outcome{fromSenseKey(*sense), registers};
        outcome.blockRefused = sense->senseKey == illegalRequest && sense->additionalCode == invalidOperationCode;
        return outcome;
    }
    case busyStatus:
    case taskSetFull: return {IOReturnCode::busy, std::nullopt};
    case reservationConflict: return {IOReturnCode::exclusiveAccess, std::nullopt};
    default: return {IOReturnCode::error, std::nullopt};
    }
}

std::optional<bool> thresholdExceeded(const ATARegisters& registers)
{
    if (registers.lbaMid == 0x4F && registers.lbaHigh == 0xC2) return false;
    if (registers.lbaMid == 0xF4 && registers.lbaHigh == 0x2C) return true;
    return std::nullopt;
}

} // namespace Platform::ATAPassThrough
