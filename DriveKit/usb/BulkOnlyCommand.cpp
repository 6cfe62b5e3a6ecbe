// The Bulk-Only command path of CapturedUSBDrive: a Command Block Wrapper on
// the bulk OUT pipe, the data phase on the bulk IN pipe, the Command Status
// Wrapper back on the bulk IN pipe. Only device-to-host data phases are made.
#include "DriveKit/usb/CapturedUSBDrive.h"
#include "DriveKit/usb/OperationCode.h"

#include <fmt/format.h>

#include <algorithm>

namespace DriveKit {

namespace {

constexpr double bulkOnlyRequestSeconds = 5.0;

} // namespace

std::shared_ptr<Platform::USBBuffer> CapturedUSBDrive::makeIOBuffer(std::size_t size)
{
    if (!interface_) return Platform::ordinaryUSBBuffer(size);
    auto buffer = interface_->ioData(size);
    if (buffer.ok()) return std::move(buffer).value();
    log_->note(fmt::format("Bulk-Only: no DMA buffer of {} bytes ({}); using ordinary memory", size,
                           buffer.error().description));
    return Platform::ordinaryUSBBuffer(size);
}

Support::Result<void, CapturedUSBDrive::Failure> CapturedUSBDrive::resetRecovery()
{
    // Bulk-Only 5.3.4: Bulk-Only Mass Storage Reset, then clear the halt of
    // Bulk-In, then of Bulk-Out. Until it is done the device need not take a CBW.
    const Platform::USBSetupPacket reset{0x21, 0xFF, 0, interfaceNumber_, 0};
    const auto answered = interface_->deviceRequest(reset, {}, bulkOnlyRequestSeconds);
    if (!answered.ok()) {
        log_->note("reset recovery: mass storage reset: " + answered.error().text());
        return Support::failure(Failure::transport("reset recovery: " + answered.error().description));
    }
    for (const auto& [pipe, name] : {std::pair{bulkIn_.get(), "in"}, std::pair{bulkOut_.get(), "out"}}) {
        const auto cleared = pipe->clearStall();
        if (!cleared.ok()) {
            log_->note(fmt::format("reset recovery: clear {}: {}", name, cleared.error().text()));
            return Support::failure(Failure::transport("reset recovery: " + cleared.error().description));
        }
    }
    needsResetRecovery_ = false;
    log_->note("reset recovery: done");
    return {};
}

IOBufferPool& CapturedUSBDrive::bulkOnlyBuffers()
{
    if (!ioBuffers_) ioBuffers_.emplace([this](std::size_t size) { return makeIOBuffer(size); });
    return *ioBuffers_;
}

Support::Result<std::span<const std::uint8_t>, CapturedUSBDrive::Failure>
CapturedUSBDrive::bulkOnlyCommand(std::span<const std::uint8_t> commandBlock, std::int64_t dataIn, double timeoutSeconds,
                                  std::span<std::uint8_t> into)
{
    if (!bulkIn_ || !bulkOut_) return Support::failure(Failure::of(Failure::Kind::pipes));
    const auto op = operationCode(commandBlock);
    if (commandBlock.empty() || commandBlock.size() > BOT::maxCommandBlockBytes) {
        // A CBW carries 1 to 16 bytes; a shorter or cut block would be another command.
        log_->note(fmt::format("cmd {}: a command block of {} bytes is not sent (Bulk-Only takes 1 to {})", op,
                               commandBlock.size(), BOT::maxCommandBlockBytes));
        return Support::failure(Failure::transport(
            fmt::format("a command block of {} bytes; Bulk-Only takes 1 to {}", commandBlock.size(), BOT::maxCommandBlockBytes)));
    }
    if (dataIn < 0 || dataIn > maxTransferBytes) {
        log_->note(fmt::format("cmd {}: a read of {} bytes is not sent (at most {})", op, dataIn, maxTransferBytes));
        return Support::failure(Failure::transport(fmt::format("a read of {} bytes is out of range", dataIn)));
    }
    if (bulkOnlyStopped_) return Support::failure(Failure::transport("the enclosure stopped answering"));
    if (needsResetRecovery_) {
        if (auto recovered = resetRecovery(); !recovered.ok()) return Support::failure(recovered.error());
    }
    auto& buffers = bulkOnlyBuffers();
    // After a command that waited out its time-out the device may have hung:
    // the reset recovery runs at once, and a device that does not take it
    // has stopped answering (nothing more is sent to it until it is reset).
    const auto timedOut = [&](Failure failure) {
        needsResetRecovery_ = true;
        if (!givenUp_.load() && !resetRecovery().ok()) {
            bulkOnlyStopped_ = true;
            log_->note(fmt::format("cmd {}: no answer, and no reset recovery either: the enclosure stopped answering", op));
        }
        return Support::failure(std::move(failure));
    };

    ++tag_; // wraps at 2^32
    const auto dataLength = static_cast<std::uint32_t>(dataIn);
    const auto wrapper = BOT::commandBlockWrapper(tag_, dataLength, dataIn > 0, 0, commandBlock);
    auto cbw = buffers.buffer("cbw", BOT::cbwBytes);
    std::copy(wrapper->begin(), wrapper->end(), cbw->bytes().begin());
    const auto sent = bulkOut_->write(cbw->bytes().first(BOT::cbwBytes), timeoutSeconds);
    if (!sent.ok()) {
        log_->note(fmt::format("cmd {}: CBW failed: {}", op, sent.error().text()));
        auto failure = Failure::transport("command: " + sent.error().description);
        if (sent.error().code == Platform::IOReturnCode::timeout) return timedOut(std::move(failure));
        needsResetRecovery_ = true;
        return Support::failure(std::move(failure));
    }

    std::span<const std::uint8_t> data;
    std::optional<Platform::USBError> dataFailure;
    if (dataIn > 0) {
        // Into the memory lent for this read (the device's own, or the
        // transfer buffer), else into the transfer buffer.
        std::span<std::uint8_t> landing;
        if (into.size() >= dataLength) {
            if (const auto lent = bulkIn_->readMemory(dataLength); lent.size() >= dataLength && lent.data() == into.data()) {
                landing = into.first(dataLength);
            }
        }
        if (landing.empty()) landing = buffers.buffer("data", dataLength)->bytes().first(dataLength);
        const auto received = bulkIn_->read(landing, timeoutSeconds);
        if (received.ok()) {
            data = landing.first(std::min<std::size_t>(*received, dataLength));
        } else {
            log_->note(fmt::format("cmd {}: data phase: {}", op, received.error().text()));
            (void)bulkIn_->clearStall();
            dataFailure = received.error();
        }
    }

    bool statusTimedOut = false;
    const auto status = readStatus(*bulkIn_, timeoutSeconds, statusTimedOut);
    if (!status.ok()) {
        log_->note(fmt::format("cmd {}: status: {}", op, status.error().englishDescription()));
        if (statusTimedOut) return timedOut(status.error());
        needsResetRecovery_ = true;
        return Support::failure(status.error());
    }
    if (status->status != 0) {
        // A phase error (status 2) leaves the device waiting for a reset recovery.
        if (status->status == 2) needsResetRecovery_ = true;
        log_->note(fmt::format("cmd {}: status {}, {} bytes", op, status->status, data.size()));
        return Support::failure(Failure::commandFailed(status->status));
    }
    if (dataFailure) {
        // A good status after a failed data phase still leaves the caller without the data it asked for.
        log_->note(fmt::format("cmd {}: status 0 after a failed data phase", op));
        return Support::failure(Failure::transport("data: " + dataFailure->description));
    }
    log_->noteSuccess([&] { return fmt::format("cmd {}: status 0, {} bytes", op, data.size()); });
    return data;
}

Support::Result<BOT::Status, CapturedUSBDrive::Failure> CapturedUSBDrive::readStatus(Platform::USBPipe& pipe,
                                                                                    double timeoutSeconds, bool& timedOut)
{
    for (int read = 0; read < 2; ++read) {
        std::array<std::uint8_t, BOT::cswBytes> block{};
        const auto received = pipe.read(block, timeoutSeconds);
        timedOut = !received.ok() && received.error().code == Platform::IOReturnCode::timeout;
        if (!received.ok()) {
            if (read == 0) {
                (void)pipe.clearStall();
                continue;
            }
            return Support::failure(Failure::transport("status: " + received.error().description));
        }
        const auto parsed = BOT::parseStatus(std::span<const std::uint8_t>(block).first(std::min(*received, block.size())));
        // A short block, another signature, or another command's tag (a CSW left over) is passed over.
        if (!parsed || parsed->tag != tag_) continue;
        return *parsed;
    }
    return Support::failure(Failure::transport("bad status block"));
}

} // namespace DriveKit
