/*
 * Plays the SCSI side of a bridged SATA drive: a command block comes in, is checked for length,
 * and is answered locally, from the ATA pages or from the disk. Failures that get an answer go
 * through one helper, which stores sense data for a later REQUEST SENSE to collect. Disk reads are
 * returned as a view of memory instead of a copy, so such an answer must be used before the next
 * command runs.
 */
#include "Platform/usbhost/SimulatedSATADrive.h"

#include "Platform/blockdevice/ReadOnlyCommand.h"

#include <algorithm>

namespace Platform {

namespace {

constexpr std::uint8_t illegalRequest = 0x05;
constexpr std::uint8_t abortedCommand = 0x0B;
constexpr std::uint8_t mediumError = 0x03;
constexpr std::uint8_t invalidOperationCode = 0x20;
constexpr std::uint8_t invalidFieldInCdb = 0x24;
constexpr std::uint8_t unrecoveredReadError = 0x11;
constexpr std::size_t ataPageBytes = 512;

// Fills a fixed-width field: short text is padded with spaces, long text is cut. The caller must
// have sized `into` to hold offset + width bytes.
void putText(std::vector<std::uint8_t>& into, std::size_t offset, std::size_t width, const std::string& text)
{
    for (std::size_t i = 0; i < width; ++i) {
        into[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : static_cast<std::uint8_t>(' ');
    }
}

// The fields of an ATA PASS-THROUGH block this drive looks at.
struct PassThrough {
    std::uint8_t protocol = 0;
    std::uint8_t features = 0;
    std::uint8_t count = 0;
    std::uint8_t lbaLow = 0;
    std::uint8_t lbaMid = 0;
    std::uint8_t lbaHigh = 0;
    std::uint8_t command = 0;
};

} // namespace

SimulatedSATADrive::SimulatedSATADrive(Identity identity, std::unique_ptr<ATASMARTInterface> ata,
                                       std::unique_ptr<BlockDevice> disk)
    : identity_(std::move(identity)), ata_(std::move(ata)), disk_(std::move(disk))
{
}

std::size_t SimulatedSATADrive::commandLength(std::uint8_t operation)
{
    // The top three bits are the group code: 0x12 is group 0 and takes 6 bytes, 0x85 is group 4
    // and takes 16, 0xA1 is group 5 and takes 12. Groups 3, 6 and 7 give 0, which `execute`
    // rejects.
    switch (operation >> 5) {
    case 0: return 6;
    case 1:
    case 2: return 10;
    case 4: return 16;
    case 5: return 12;
    default: return 0;
    }
}

std::span<std::uint8_t> SimulatedSATADrive::readMemory(std::size_t bytes)
{
    if (!disk_) return {};
    return disk_->readMemory(bytes);
}

SimulatedSATADrive::Answer SimulatedSATADrive::fail(std::uint8_t senseKey, std::uint8_t additionalCode)
{
    // Fixed-format sense data, 18 bytes.
    lastSense_.assign(18, 0);
    lastSense_[0] = 0x70;
    lastSense_[2] = senseKey;
    // Additional length: the bytes after byte 7, so 18 - 8 = 10.
    lastSense_[7] = 10;
    lastSense_[12] = additionalCode;
    return Answer{true, checkCondition, {}};
}

SimulatedSATADrive::Answer SimulatedSATADrive::execute(std::span<const std::uint8_t> block, std::size_t allocationBytes,
                                                       double timeoutSeconds)
{
    if (block.empty()) return fail(illegalRequest, invalidOperationCode);
    const std::uint8_t operation = block[0];
    // This check comes before the switch because the cases index into the block without testing
    // its size. A block longer than its command is accepted.
    if (block.size() < commandLength(operation) || commandLength(operation) == 0) {
        return fail(illegalRequest, invalidFieldInCdb);
    }
    switch (operation) {
    case 0x00: // TEST UNIT READY
        return Answer{};
    case 0x03: { // REQUEST SENSE
        // With no failure stored, the answer is sense key 0, meaning nothing to report. Stored
        // sense is handed out once, then cleared.
        auto sense = lastSense_.empty() ? std::vector<std::uint8_t>{0x70, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
                                        : lastSense_;
        lastSense_.clear();
        // The smallest limit wins: 18 bytes of sense with block[4] = 8 and room for 64 gives 8.
        sense.resize(std::min<std::size_t>({sense.size(), allocationBytes, block[4]}));
        return Answer{true, good, std::move(sense)};
    }
    case 0x12: { // INQUIRY
        if ((block[1] & 0x01) != 0) return fail(illegalRequest, invalidFieldInCdb); // no vital product data
        std::vector<std::uint8_t> data(36, 0);
        data[1] = 0x80; // removable
        data[2] = 0x06; // SPC-4
        data[3] = 0x02;
        // Additional length again, here counted after byte 4: 36 - 5 = 31. It stays 31 even when
        // the answer is cut short below.
        data[4] = 31;
        putText(data, 8, 8, identity_.vendor);
        putText(data, 16, 16, identity_.product);
        putText(data, 32, 4, "1.00");
        // The allocation length is big-endian: bytes 0x00 0x24 ask for 36.
        const std::size_t allocation = (std::size_t{block[3]} << 8) | block[4];
        data.resize(std::min({data.size(), allocation, allocationBytes}));
        return Answer{true, good, std::move(data)};
    }
    case 0x85: // ATA PASS-THROUGH (16)
        if (!identity_.takesPassThrough16) return fail(illegalRequest, invalidOperationCode);
        return passThrough(block, allocationBytes);
    case 0xA1: // ATA PASS-THROUGH (12)
        if (!identity_.takesPassThrough12) return fail(illegalRequest, invalidOperationCode);
        return passThrough(block, allocationBytes);
    default:
        // The block is cut to its command length first, so padding after it reaches neither the
        // parser nor the disk.
        if (ReadOnlyCommand::parse(block.first(commandLength(operation)))) {
            return read(block.first(commandLength(operation)), allocationBytes, timeoutSeconds);
        }
        return fail(illegalRequest, invalidOperationCode);
    }
}

SimulatedSATADrive::Answer SimulatedSATADrive::passThrough(std::span<const std::uint8_t> block,
                                                           std::size_t allocationBytes)
{
    PassThrough fields;
    if (block[0] == 0x85) {
        // The protocol sits in bits 1-4 of byte 1, so 0x08 gives 4. The 16-byte form puts the
        // high-order half of each register before the low-order one; only the low halves are
        // taken, hence the steps of two.
        fields = {static_cast<std::uint8_t>((block[1] >> 1) & 0x0F), block[4], block[6], block[8], block[10], block[12],
                  block[14]};
    } else {
        fields = {static_cast<std::uint8_t>((block[1] >> 1) & 0x0F), block[3], block[4], block[5], block[6], block[7],
                  block[9]};
    }
    constexpr std::uint8_t pioDataIn = 4;
    if (!ata_ || fields.protocol != pioDataIn) return fail(abortedCommand, 0x00);

    std::vector<std::uint8_t> page(ataPageBytes, 0);
    // Starts as a failure, so a command or SMART feature that matches no branch below ends in
    // CHECK CONDITION.
    IOReturn result = IOReturnCode::unsupported;
    if (fields.command == 0xEC) {
        std::uint32_t reported = 0;
        result = ata_->getATAIdentifyData(page, reported);
    } else if (fields.command == 0xB0 && fields.lbaMid == 0x4F && fields.lbaHigh == 0xC2) {
        if (fields.features == 0xD0) {
            result = ata_->smartReadData(std::span<std::uint8_t, 512>(page.data(), 512));
        } else if (fields.features == 0xD1) {
            result = ata_->smartReadDataThresholds(std::span<std::uint8_t, 512>(page.data(), 512));
        } else if (fields.features == 0xD5 && fields.count > 0) {
            // The count is in 512-byte sectors: 2 makes a 1024-byte page. A count of 0 never gets
            // here and fails as unsupported.
            page.assign(ataPageBytes * fields.count, 0);
            result = ata_->smartReadLogAtAddress(fields.lbaLow, page);
        }
    }
    if (result != IOReturnCode::success) return fail(abortedCommand, 0x00);
    page.resize(std::min(page.size(), allocationBytes));
    return Answer{true, good, std::move(page)};
}

SimulatedSATADrive::Answer SimulatedSATADrive::read(std::span<const std::uint8_t> block, std::size_t allocationBytes,
                                                    double timeoutSeconds)
{
    if (!disk_) return fail(illegalRequest, invalidOperationCode);
    // Straight into the disk's own memory where it lends some (a disk of this
    // computer read with direct I/O), else into the drive's buffer; either way
    // the data stay where they were read until the bridge moves them.
    const std::size_t length = std::min(allocationBytes, BlockDevice::maxTransferBytes);
    // Lent memory is used only when it covers the whole length; otherwise the drive's own buffer
    // takes the read. That buffer grows but never shrinks, and the cap on `length` bounds it.
    auto into = readMemory(length);
    if (into.size() < length) {
        if (readBuffer_.size() < length) readBuffer_.resize(length);
        into = std::span<std::uint8_t>(readBuffer_).first(length);
    }
    into = into.first(length);
    const auto answer = disk_->execute(block, into, timeoutSeconds);
    // `*answer` is the byte count the disk reports, so a short read exposes only the bytes it
    // delivered.
    if (answer.ok()) return Answer{true, good, {}, into.first(std::min(*answer, into.size()))};
    using Kind = BlockDevice::CommandFailure::Kind;
    switch (answer.error().kind) {
    case Kind::timedOut:
    // No status and no sense: `answered` = false tells the bridge that nothing will come back.
    case Kind::gone: return Answer{false, good, {}};
    case Kind::deviceError:
        // The disk's description text decides the sense here. Rewording a message so that "medium"
        // appears or disappears changes what the initiator sees.
        return answer.error().description.find("medium") != std::string::npos ? fail(mediumError, unrecoveredReadError)
                                                                               : fail(illegalRequest, invalidFieldInCdb);
    case Kind::refused:
    case Kind::ioError: break;
    }
    return fail(illegalRequest, invalidFieldInCdb);
}

} // namespace Platform
