#pragma once

#include "Platform/smart/IOReturn.h"
#include "Platform/smart/SenseData.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The ATA commands of the SMART user client as SCSI ATA PASS-THROUGH (16)
// or (12) blocks, and the reading of what the SCSI layer answers. Pure
// functions: the host backend sends the blocks through SG_IO.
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

// ATA PASS-THROUGH (16), operation code 85h: what libata and most USB
// bridges take.
std::array<std::uint8_t, 16> block(const Command& command, Transfer transfer);
// ATA PASS-THROUGH (12), operation code A1h: the same command for a USB
// bridge that does not know the 16-byte block.
std::array<std::uint8_t, 12> block12(const Command& command, Transfer transfer);

// The SMART commands (B0h with LBA mid/high 4Fh/C2h) and IDENTIFY DEVICE.
Command smartReadData();
Command smartReadThresholds();
Command smartReturnStatus();
Command smartExecuteOffLineImmediate(bool extendedTest);
Command smartReadLog(std::uint8_t address, std::uint8_t blocks);
Command identifyDevice();
// CHECK POWER MODE (E5h), a non-data command: the drive answers in its count
// register without spinning up.
Command checkPowerMode();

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
    // The SCSI layer refused the block's operation code itself (ILLEGAL
    // REQUEST, invalid command operation code): the command never reached the
    // drive, and a bridge may still take it in the other block.
    bool blockRefused = false;

    bool operator==(const Outcome&) const = default;
};

// The command's status code: a transport failure, a SCSI or ATA error mapped
// to its code, or success with the returned registers.
Outcome interpret(const Answer& answer);

// Which block a disk's commands travel in. Every disk starts with the
// 16-byte block. A disk behind a USB bridge (`overUSB`) whose bridge refuses
// that block's operation code gets the command again in the 12-byte block,
// and so does every later command of the same chooser, as some bridges know
// only that one. A bridge that refuses both keeps the 16-byte block.
class BlockChoice {
public:
    explicit BlockChoice(bool overUSB) : overUSB_(overUSB) {}

    // Sends the command with `send`, which takes a block and gives what came
    // back, in the block this disk takes; the last answer is the result.
    template <class Send>
    Outcome send(const Command& command, Transfer transfer, Send&& send)
    {
        const Outcome first = twelve_ ? send(asSpan(block12(command, transfer))) : send(asSpan(block(command, transfer)));
        if (!first.blockRefused || !overUSB_ || twelve_) return first;
        const Outcome second = send(asSpan(block12(command, transfer)));
        twelve_ = !second.blockRefused;
        return second;
    }

    bool usesTwelve() const { return twelve_; }

private:
    template <std::size_t size>
    static std::span<const std::uint8_t> asSpan(const std::array<std::uint8_t, size>& bytes)
    {
        return std::span<const std::uint8_t>(bytes);
    }

    bool overUSB_;
    bool twelve_ = false;
};

// SMART RETURN STATUS's answer from the returned registers: false for LBA
// mid/high 4Fh/C2h, true for F4h/2Ch (a threshold exceeded), nothing otherwise.
std::optional<bool> thresholdExceeded(const ATARegisters& registers);

} // namespace Platform::ATAPassThrough
