#pragma once

#include "Platform/blockdevice/BlockDevice.h"
#include "Platform/smart/SMARTInterfaces.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Platform {

// The SATA drive behind a simulated USB bridge, as the bridge's SCSI layer
// presents it: INQUIRY, TEST UNIT READY, REQUEST SENSE, ATA PASS-THROUGH (12)
// and (16) carrying IDENTIFY DEVICE and the SMART reads to the drive's ATA
// pages, and READ (10)/(16) and READ CAPACITY (10)/(16) from a simulated disk.
// Anything else, and anything the drive fails, ends in CHECK CONDITION.
class SimulatedSATADrive {
public:
    struct Identity {
        std::string vendor = "Pelloran"; // INQUIRY bytes 8-15
        std::string product = "Simulated SATA"; // INQUIRY bytes 16-31
        bool takesPassThrough16 = true;
        bool takesPassThrough12 = true;
    };

    // How one command ended.
    struct Answer {
        bool answered = true;   // false: the drive never answers (the bridge waits for it forever)
        std::uint8_t status = 0; // SCSI status: 0 GOOD, 2 CHECK CONDITION
        std::vector<std::uint8_t> data;
        // A read's data, in the drive's own memory (see `readMemory`), valid
        // until the drive's next command; `data` is then empty.
        std::span<const std::uint8_t> readData = {};

        std::span<const std::uint8_t> bytes() const
        {
            return readData.empty() ? std::span<const std::uint8_t>(data) : readData;
        }
    };

    static constexpr std::uint8_t good = 0x00;
    static constexpr std::uint8_t checkCondition = 0x02;

    // Either part may be missing: a drive without ATA pages fails every
    // pass-through, one without a disk every read.
    SimulatedSATADrive(Identity identity, std::unique_ptr<ATASMARTInterface> ata, std::unique_ptr<BlockDevice> disk);

    // Runs one command block; `allocationBytes` is the most the initiator takes.
    Answer execute(std::span<const std::uint8_t> block, std::size_t allocationBytes, double timeoutSeconds);

    // The length of a command block with this operation code (its group code), 0 when unknown.
    static std::size_t commandLength(std::uint8_t operation);

    // Where the next read of `bytes` bytes will put its data (the disk's own
    // memory, when it lends some): a bridge whose host reads into it moves
    // nothing. Empty when the disk lends none. Ask again for every read.
    std::span<std::uint8_t> readMemory(std::size_t bytes);

private:
    Answer passThrough(std::span<const std::uint8_t> block, std::size_t allocationBytes);
    Answer read(std::span<const std::uint8_t> block, std::size_t allocationBytes, double timeoutSeconds);
    Answer fail(std::uint8_t senseKey, std::uint8_t additionalCode);

    Identity identity_;
    std::unique_ptr<ATASMARTInterface> ata_;
    std::unique_ptr<BlockDevice> disk_;
    std::vector<std::uint8_t> lastSense_;
    // Reads land here when the disk lends no memory; kept from read to read.
    std::vector<std::uint8_t> readBuffer_;
};

} // namespace Platform
