/*
 * Plays the device end of a USB Attached SCSI conversation for tests of a host. A command IU goes
 * through `commandIU`, which runs the command block on the simulated drive and turns the outcome,
 * bent by a planned fault if one applies, into responses for the data-in and status pipes. Host
 * reads arrive through `enqueue`, and both sides meet in `match`, which pairs the oldest read with
 * the oldest response of a pipe, whichever came first. Completions go out through `schedule`. A
 * data-in read must be queued before its command, because its length is the allocation the drive
 * is given.
 */
#include "Platform/usbhost/SimulatedUSBTarget.h"

#include "Platform/usbhost/SimulatedUSBWire.h"

#include <fmt/format.h>

#include <algorithm>

// The simulated enclosure's USB Attached SCSI side: command IUs, the reads
// queued on the status and data-in streams, and the answers that meet them.

namespace Platform {

using SimulatedUSBWire::commandIUBytes;
using SimulatedUSBWire::dataInPipeID;
using SimulatedUSBWire::statusPipeID;

// Success here means only that the IU was taken in; the command's own outcome travels on the
// status pipe. That is why a malformed IU, a silent drive and most faults still return the full
// byte count, while a stalled or timed-out command pipe returns an error. Data are answered before
// status, so a fault in the data phase can still be followed by a status.
Support::Result<std::size_t, USBError> SimulatedUSBTarget::commandIU(std::span<const std::uint8_t> bytes,
                                                                    double timeoutSeconds)
{
    if (gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
    if (abandoned()) return Support::failure(USBError::of(IOReturnCode::aborted));
    // Bits 2 to 7 of byte 6 give the length of extra command bytes; only the plain 32-byte form is
    // taken. The size test comes first so that bytes 0 and 6 exist when they are read.
    if (bytes.size() < commandIUBytes || bytes[0] != 0x01 || (bytes[6] >> 2) != 0) {
        record(fmt::format("invalid IU of {} bytes", bytes.size()));
        // The tag is echoed when the IU is long enough to hold one, otherwise it is 0.
        const std::uint8_t tagHigh = bytes.size() > 3 ? bytes[2] : 0, tagLow = bytes.size() > 3 ? bytes[3] : 0;
        respond(statusPipeID, Response{0, {0x04, 0, tagHigh, tagLow, 0, 0, 0, 0x02}}); // INVALID INFORMATION UNIT
        return bytes.size();
    }
    // The tag is big-endian: bytes 0x12, 0x34 give 0x1234. The answers below write it back in the
    // same order.
    const std::uint16_t tag = static_cast<std::uint16_t>((bytes[2] << 8) | bytes[3]);
    const auto block = bytes.subspan(16, 16);
    ++commands_;
    record(fmt::format("IU {:04X} {:02X}", tag, block[0]));
    const auto fault = faultFor(block);
    const auto is = [&fault](Fault::Kind kind) { return fault && fault->kind == kind; };
    const auto phase = fault ? fault->phase : Fault::Phase::data;
    if (is(Fault::Kind::vanish) && phase == Fault::Phase::command) {
        vanish();
        return Support::failure(USBError::of(IOReturnCode::noDevice));
    }
    // Both command faults return before the drive runs, so its state stays as it was, though the
    // command has been counted and recorded.
    if (is(Fault::Kind::commandStall)) return Support::failure(USBError::of(USBReturnCode::pipeStalled));
    if (is(Fault::Kind::commandTimeout)) return Support::failure(waitedOut(timeoutSeconds));

    auto& dataReads = streams_[dataInPipeID].reads;
    // Only the oldest queued data-in read counts. With none queued the allocation is 0 and the
    // data step below is skipped, even if the drive had data to give.
    const std::size_t allocation = dataReads.empty() ? 0 : dataReads.front().length;
    const auto length = SimulatedSATADrive::commandLength(block[0]);
    // A command length of 0 passes the whole 16-byte block on.
    auto answer = drive_->execute(block.first(length == 0 ? block.size() : length), allocation, timeoutSeconds);
    if (!answer.answered) {
        // Neither data nor status ever comes; a host that gave up while the
        // drive took its time never finished sending the Command IU.
        if (abandoned()) {
            record("transfer given up");
            return Support::failure(USBError::of(IOReturnCode::aborted));
        }
        return bytes.size();
    }

    const bool abortReturns = fault ? fault->abortReturns : true;
    if (answer.status == SimulatedSATADrive::good && allocation > 0) {
        // A read's data stay in the drive's memory until they are matched
        // with the host's read, which comes next (or are copied out then).
        Response response{0, {}};
        if (answer.readData.empty()) response.bytes = std::move(answer.data);
        else response.lent = answer.readData;
        const auto size = response.lent.empty() ? response.bytes.size() : response.lent.size();
        if (is(Fault::Kind::vanish) && phase == Fault::Phase::data) {
            vanish();
            return bytes.size();
        }
        // Without a byte count half the data are kept: 512 become 256. A larger count than there
        // is cuts nothing, since `min` holds it to the size.
        if (is(Fault::Kind::shortData)) {
            const auto kept = std::min(size, fault->bytes.value_or(size / 2));
            if (response.lent.empty()) response.bytes.resize(kept);
            else response.lent = response.lent.first(kept);
        }
        if (is(Fault::Kind::dataStall)) {
            respond(dataInPipeID, Response{USBReturnCode::pipeStalled, {}});
        } else if (is(Fault::Kind::dataTimeout)) {
            // No response is queued, so the read stays pending; the flag settles whether a later
            // `abort` completes it or leaves it stuck.
            if (!dataReads.empty()) dataReads.front().returnsOnAbort = abortReturns;
        } else {
            respond(dataInPipeID, std::move(response));
        }
    }

    std::uint8_t status = answer.status;
    if (is(Fault::Kind::checkCondition)) status = fault->status.value_or(SimulatedSATADrive::checkCondition);
    // A stalled or timed-out data phase keeps the drive's own status unless the fault names
    // another.
    if ((is(Fault::Kind::dataStall) || is(Fault::Kind::dataTimeout)) && fault->status) status = *fault->status;
    std::vector<std::uint8_t> iu(16, 0);
    iu[0] = 0x03; // Sense IU
    iu[2] = static_cast<std::uint8_t>(tag >> 8);
    iu[3] = static_cast<std::uint8_t>(tag);
    iu[6] = status;
    // Sense data follow the 16-byte header: 18 bytes of fixed format, making 34 in all. Byte 18 is
    // the sense key (5, illegal request), and the 10 in byte 23 counts the bytes after the first 8
    // of the sense data.
    if (status == SimulatedSATADrive::checkCondition) {
        iu[15] = 18;
        iu.resize(34, 0);
        iu[16] = 0x70;
        iu[18] = 0x05;
        iu[23] = 10;
    }
    if (is(Fault::Kind::responseIU)) iu = {0x04, 0, static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag), 0, 0, 0, 0x05};
    // The default of 4 bytes keeps the IU's ID and tag but drops the status byte at offset 6.
    if (is(Fault::Kind::shortStatus)) iu.resize(std::min<std::size_t>(iu.size(), fault->bytes.value_or(4)));
    // Any data response has already been handed over here, so the device goes away between data
    // and status.
    if (is(Fault::Kind::vanish) && phase == Fault::Phase::status) {
        vanish();
        return bytes.size();
    }
    if (is(Fault::Kind::statusTimeout)) {
        auto& statusReads = streams_[statusPipeID].reads;
        if (!statusReads.empty()) statusReads.front().returnsOnAbort = abortReturns;
        return bytes.size();
    }
    if (is(Fault::Kind::statusStall)) {
        respond(statusPipeID, Response{USBReturnCode::pipeStalled, {}});
        return bytes.size();
    }
    const double after = is(Fault::Kind::lateStatus) ? fault->afterMilliseconds : 0.0;
    respond(statusPipeID, Response{0, std::move(iu), after});
    return bytes.size();
}

// A read may find a response already waiting, so every new read ends in a `match`. Reads are
// refused while the pipe's streams are off.
Support::Result<void, USBError> SimulatedUSBTarget::enqueue(std::uint8_t pipeID, QueuedRead read)
{
    if (gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
    if (!streamsOn_[pipeID]) return Support::failure(USBError::of(IOReturnCode::notReady, "the pipe's streams are off"));
    read.id = nextReadID_++;
    streams_[pipeID].reads.push_back(std::move(read));
    // Counted over all pipes and before matching, so a read that is answered at once still raises
    // the high-water mark.
    std::size_t queued = 0;
    for (const auto& [id, queue] : streams_) queued += queue.reads.size();
    mostQueued_ = std::max(mostQueued_, queued);
    match(pipeID);
    return {};
}

// Ends the pipe's pending reads with an aborted code and 0 bytes, through `schedule` rather than
// by calling back from here. Reads marked as not returning stay queued in their old order, and
// responses already waiting are left alone.
Support::Result<void, USBError> SimulatedUSBTarget::abort(std::uint8_t pipeID)
{
    if (gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
    record(fmt::format("abort {}", pipeID == statusPipeID ? "status" : "data-in"));
    auto& reads = streams_[pipeID].reads;
    std::deque<QueuedRead> stuck;
    for (auto& read : reads) {
        if (!read.returnsOnAbort) {
            stuck.push_back(std::move(read));
            continue;
        }
        schedule(0, [completion = std::move(read.completion)] {
            if (completion) completion(IOReturnCode::aborted, 0);
        });
    }
    reads = std::move(stuck);
    return {};
}

// `match` runs before the copying loop so that a read already queued takes lent data straight from
// the drive's memory; only responses left over pay for a copy.
void SimulatedUSBTarget::respond(std::uint8_t pipeID, Response response)
{
    auto& responses = streams_[pipeID].responses;
    responses.push_back(std::move(response));
    match(pipeID);
    // Data still waiting for a read of the host's must outlive the drive's
    // next command: they become the target's own.
    for (auto& waiting : responses) {
        if (waiting.lent.empty()) continue;
        waiting.bytes.assign(waiting.lent.begin(), waiting.lent.end());
        waiting.lent = {};
    }
}

// Pairs strictly by age, not by tag, until one side runs out, so reads and responses never both
// remain queued afterwards.
void SimulatedUSBTarget::match(std::uint8_t pipeID)
{
    auto& queue = streams_[pipeID];
    while (!queue.reads.empty() && !queue.responses.empty()) {
        auto read = std::move(queue.reads.front());
        queue.reads.pop_front();
        auto response = std::move(queue.responses.front());
        queue.responses.pop_front();
        const double after = response.afterMilliseconds;
        if (!response.lent.empty()) {
            // Data in the drive's memory move now, while they are still
            // there (not at all when the host's read lands in that very
            // memory); the read completes as any other.
            const auto count = std::min({read.length, response.lent.size(), read.buffer->size()});
            const auto into = read.buffer->bytes();
            if (into.data() != response.lent.data()) std::copy_n(response.lent.begin(), count, into.begin());
            schedule(after, [completion = std::move(read.completion), code = response.code, count] {
                if (completion) completion(code, count);
            });
            continue;
        }
        // Read and response move into the closure, since both have already left their queues and
        // the bytes must last until it runs.
        schedule(after, [read = std::move(read), response = std::move(response)] {
            // The data land in the buffer as the transfer completes, on this thread.
            const auto count = std::min({read.length, response.bytes.size(), read.buffer->size()});
            std::copy_n(response.bytes.begin(), count, read.buffer->bytes().begin());
            if (read.completion) read.completion(response.code, count);
        });
    }
}

} // namespace Platform
