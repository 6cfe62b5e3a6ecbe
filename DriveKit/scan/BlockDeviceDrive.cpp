/*
 * Adapts a block device to the SCSI drive interface, keeping a log of what was sent and how it
 * ended. open() checks the name, opens the device and hands it to the new object, which then owns
 * it. command() allocates a buffer and passes it to commandInto(), the one place that executes a
 * command, translates its error and logs the outcome. A request refused for its length is logged
 * by command() itself.
 */
#include "DriveKit/scan/BlockDeviceDrive.h"

#include "DriveKit/discovery/DriveNameCheck.h"
#include "Platform/blockdevice/ReadOnlyCommand.h"

#include <fmt/format.h>

namespace DriveKit {

namespace {

std::string commandName(std::span<const std::uint8_t> block)
{
    const auto command = Platform::ReadOnlyCommand::parse(block);
    // The empty check comes first because block[0] needs at least one byte. An unparsed block
    // starting with 0x2A is described as "command 2Ah".
    if (!command) return block.empty() ? "an empty block" : fmt::format("command {:02X}h", block[0]);
    if (command->isRead()) return fmt::format("{} at block {}, {} blocks", command->name(), command->lba, command->blocks);
    return command->name();
}

} // namespace

// The device must not be null, since the methods use it without checking.
BlockDeviceDrive::BlockDeviceDrive(std::unique_ptr<Platform::BlockDevice> device) : device_(std::move(device)) {}

Support::Result<std::unique_ptr<BlockDeviceDrive>, std::string> BlockDeviceDrive::open(const Platform::BlockDevices& devices,
                                                                                      std::string_view name)
{
    if (!DriveNameCheck::isWellFormed(name)) return Support::failure(fmt::format("\"{}\" is not a disk name", name));
    auto device = devices.open(name);
    if (!device.ok()) return Support::failure(device.error().description);
    return std::make_unique<BlockDeviceDrive>(std::move(device).value());
}

Support::Result<std::vector<std::uint8_t>, SCSIDrive::CommandFailure>
BlockDeviceDrive::command(std::span<const std::uint8_t> block, std::int64_t dataIn, double timeoutSeconds)
{
    // Checked before the buffer is allocated, so a negative or oversized length never becomes an
    // allocation.
    if (dataIn < 0 || static_cast<std::uint64_t>(dataIn) > Platform::BlockDevice::maxTransferBytes) {
        log_.note(fmt::format("{}: {} asks for {} bytes; not sent", device_->description(), commandName(block), dataIn));
        return Support::failure(CommandFailure{"the transfer length is out of range"});
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(dataIn));
    auto received = commandInto(block, data, timeoutSeconds);
    if (!received.ok()) return Support::failure(received.error());
    // Trims the buffer to what arrived: 96 bytes received of 512 asked for leaves 96, without the
    // zero-filled rest. The minimum keeps a larger count from growing it.
    data.resize(static_cast<std::size_t>(std::min<std::int64_t>(*received, dataIn)));
    return data;
}

Support::Result<std::int64_t, SCSIDrive::CommandFailure>
BlockDeviceDrive::commandInto(std::span<const std::uint8_t> block, std::span<std::uint8_t> dataIn, double timeoutSeconds)
{
    const auto answer = device_->execute(block, dataIn, timeoutSeconds);
    if (!answer.ok()) {
        log_.note(fmt::format("{}: {} failed: {}", device_->description(), commandName(block), answer.error().description));
        // The second value tells the caller whether the failure was of the deviceError kind or
        // some other.
        return Support::failure(CommandFailure{answer.error().description,
                                               answer.error().kind == Platform::BlockDevice::CommandFailure::Kind::deviceError});
    }
    // The message is passed as a function, which leaves it to the log whether the text gets built.
    log_.noteSuccess([&] {
        return fmt::format("{}: {} answered {} bytes", device_->description(), commandName(block), *answer);
    });
    return static_cast<std::int64_t>(*answer);
}

} // namespace DriveKit
