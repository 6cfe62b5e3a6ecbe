/*
 * Runs SCSI commands one at a time over four USB pipes and turns each outcome into received bytes
 * or a Failure. A command queues its status read, then its data read, and only then writes the
 * Command IU; it sleeps on a shared Results object that the reads' completions fill from another
 * thread. A count of reads in flight, also shared with the completions, tells abort and close when
 * the device has let go of the buffers. Once a command's fate on the device is unknown the
 * transport is wedged, and it then refuses both further commands and closing.
 */
#include "DriveKit/usb/UASTransport.h"

#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/usb/OperationCode.h"
#include "DriveKit/usb/UASInformationUnits.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace DriveKit {

namespace {

constexpr std::uint8_t commandPipe = 1, statusPipe = 2, dataInPipe = 3, dataOutPipe = 4;
// Room for the 16-byte head of a Sense IU and up to 48 bytes of sense data.
constexpr std::size_t statusBufferBytes = 64;
// The same number is the stream that make opens on the status and data-in pipes, so the two must
// change together.
constexpr std::uint16_t streamTag = 1; // the Command IU's tag is the stream id

std::mutex liveCountLock;
std::int64_t liveTransports = 0;

// Memory of the device's own that one read lands in: the transport neither
// owns nor frees it.
class LentUSBBuffer final : public Platform::USBBuffer {
public:
    explicit LentUSBBuffer(std::span<std::uint8_t> bytes) : bytes_(bytes) {}
    std::span<std::uint8_t> bytes() override { return bytes_; }

private:
    std::span<std::uint8_t> bytes_;
};

// What a command fails with once the transport gave up.
constexpr const char* givenUpText = "stopped waiting for the device";

// Turns a relative time-out into a deadline. NaN is tested first because clamp would pass it
// through; negative values become 0 and anything above a day becomes 86400, which keeps the
// conversion to clock ticks in range.
std::chrono::steady_clock::time_point secondsFromNow(double seconds)
{
    const double bounded = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, 86400.0);
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(bounded));
}

} // namespace

// What one command's two reads report, shared by the command and the reads'
// completions. A completion may run after the command has given up waiting
// (a status that comes late): it still writes only here, under the lock, and
// the command reads a copy taken under the same lock, so nothing is read
// while it is written and nothing is written after it is freed.
struct UASTransport::Results {
    struct Snapshot {
        bool statusDone = false;
        std::int32_t statusReturn = 0;
        std::int64_t statusBytes = 0;
        bool dataDone = false;
        std::int32_t dataReturn = 0;
        std::int64_t dataBytes = 0;
    };

    std::mutex lock;
    std::condition_variable changed;
    Snapshot state;
    bool abandoned = false; // the transport gave up: the waits end now

    // The flag is set under the lock so that a waiter cannot test it, miss the change and then
    // sleep through the notification.
    void abandon()
    {
        {
            std::lock_guard guard(lock);
            abandoned = true;
        }
        changed.notify_all();
    }

    bool isAbandoned()
    {
        std::lock_guard guard(lock);
        return abandoned;
    }

    void statusEnded(Platform::IOReturn code, std::size_t bytes)
    {
        {
            std::lock_guard guard(lock);
            state.statusDone = true;
            state.statusReturn = code;
            state.statusBytes = static_cast<std::int64_t>(bytes);
        }
        changed.notify_all();
    }

    void dataEnded(Platform::IOReturn code, std::size_t bytes)
    {
        {
            std::lock_guard guard(lock);
            state.dataDone = true;
            state.dataReturn = code;
            state.dataBytes = static_cast<std::int64_t>(bytes);
        }
        changed.notify_all();
    }

    // True only when the status read has ended, whatever its code. False covers both a passed
    // deadline and a give-up; the caller tells them apart with isAbandoned.
    bool waitForStatus(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock guard(lock);
        changed.wait_until(guard, deadline, [this] { return state.statusDone || abandoned; });
        return state.statusDone;
    }

    bool waitForData(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock guard(lock);
        changed.wait_until(guard, deadline, [this] { return state.dataDone || abandoned; });
        return state.dataDone;
    }

    Snapshot snapshot()
    {
        std::lock_guard guard(lock);
        return state;
    }
};

// Pairs the sentence's template with its argument, so that the localized and the English text come
// from one place. The return after the switch covers a kind outside the enumeration.
FailureText UASTransport::Failure::sentence() const
{
    switch (kind_) {
    case Kind::setup: return {"UAS setup: %@", {text_}};
    case Kind::transport: return {"UAS transfer: %@", {text_}};
    case Kind::timeout: return {"UAS timed out waiting for %@.", {text_}};
    case Kind::status: return {"The enclosure rejected the command (SCSI status %lld).", {std::int64_t{scsiStatus_}}};
    }
    return {"UAS transfer: %@", {text_}};
}

std::string UASTransport::Failure::description() const
{
    return sentence().localized();
}

std::string UASTransport::Failure::englishDescription() const
{
    return sentence().english();
}

// Collects the pipe ids of the one interface setting that matches both numbers. Without a match
// the map is empty, and make then fails with "no command pipe".
UASTransport::PipeMap UASTransport::pipeMap(const Platform::USBConfigurationDescriptor& configuration,
                                            std::uint8_t interfaceNumber, std::uint8_t alternate)
{
    PipeMap pipes;
    for (const auto& interface : configuration.interfaces) {
        if (interface.number != interfaceNumber || interface.alternate != alternate) continue;
        for (const auto& endpoint : interface.endpoints) {
            for (const auto pipeID : endpoint.pipeIDs) pipes[pipeID] = endpoint.address;
        }
    }
    return pipes;
}

std::int64_t UASTransport::liveCount()
{
    std::lock_guard guard(liveCountLock);
    return liveTransports;
}

// The buffer pool's callback captures this, which holds because a transport can be neither copied
// nor moved. The count is read before it is raised, so the first transport logs 0.
UASTransport::UASTransport(std::shared_ptr<Platform::USBInterface> interface, std::shared_ptr<DiagnosticsLog> log,
                           Timing timing)
    : interface_(std::move(interface)), log_(std::move(log)), inFlight_(std::make_shared<InFlight>()),
      buffers_([this](std::size_t size) { return makeIOBuffer(size); }), timing_(timing)
{
    std::int64_t earlier = 0;
    {
        std::lock_guard guard(liveCountLock);
        earlier = liveTransports++;
    }
    log_->note(fmt::format("UAS: earlier transports still alive in this run: {}", earlier));
}

UASTransport::~UASTransport()
{
    std::lock_guard guard(liveCountLock);
    --liveTransports;
}

// Builds the transport step by step and returns at the first step that fails; the half-built
// transport is then destroyed, which also takes it out of the live count.
Support::Result<std::unique_ptr<UASTransport>, UASTransport::Failure>
UASTransport::make(std::shared_ptr<Platform::USBInterface> interface, const PipeMap& pipes,
                   std::shared_ptr<DiagnosticsLog> log, Timing timing)
{
    // The constructor is private, so make_unique could not call it. The interface is copied, not
    // moved, because the loop below still copies pipes from it.
    std::unique_ptr<UASTransport> transport(new UASTransport(interface, std::move(log), timing));
    for (const auto& [pipeID, name, into] : {std::tuple{commandPipe, "command", &transport->commandPipe_},
                                             std::tuple{statusPipe, "status", &transport->statusPipe_},
                                             std::tuple{dataInPipe, "data-in", &transport->dataInPipe_},
                                             std::tuple{dataOutPipe, "data-out", &transport->dataOutPipe_}}) {
        const auto address = pipes.find(pipeID);
        if (address == pipes.end()) return Support::failure(Failure::setup(fmt::format("no {} pipe", name)));
        auto pipe = interface->copyPipe(address->second);
        if (!pipe.ok()) {
            return Support::failure(Failure::setup(fmt::format("{} pipe: {}", name, pipe.error().description)));
        }
        *into = std::move(pipe).value();
    }

    const auto streamsUnavailable = [&](const Platform::USBError& error) {
        transport->log_->note(
            fmt::format("UAS: streams unavailable ({}); High-Speed UAS isn't supported yet", error.description));
        return Support::failure(Failure::setup("streams: " + error.description));
    };
    // Streams are enabled on all three pipes before any stream is taken. Data-out is included
    // although no stream of it is used here.
    for (const auto* pipe : {&transport->statusPipe_, &transport->dataInPipe_, &transport->dataOutPipe_}) {
        const auto enabled = (*pipe)->enableStreams();
        if (!enabled.ok()) return streamsUnavailable(enabled.error());
    }
    auto status = transport->statusPipe_->stream(1);
    if (!status.ok()) return streamsUnavailable(status.error());
    auto dataIn = transport->dataInPipe_->stream(1);
    if (!dataIn.ok()) return streamsUnavailable(dataIn.error());
    // Both streams are stored only once both exist; command takes a null one as a sign that it
    // cannot run.
    transport->status_ = std::move(status).value();
    transport->dataIn_ = std::move(dataIn).value();
    transport->log_->note("UAS: streams on");
    return transport;
}

// A refused DMA buffer costs only a log line: the transfer goes on with ordinary memory of the
// same size.
std::shared_ptr<Platform::USBBuffer> UASTransport::makeIOBuffer(std::size_t size)
{
    auto buffer = interface_->ioData(size);
    if (buffer.ok()) return std::move(buffer).value();
    log_->note(fmt::format("UAS: no DMA buffer of {} bytes ({}); using ordinary memory", size, buffer.error().description));
    return Platform::ordinaryUSBBuffer(size);
}

// Queues one read and keeps the in-flight count in step with it. The completion holds its own
// reference to the count, so it can still lower it when the transport is gone.
Support::Result<void, Platform::USBError> UASTransport::enqueue(Platform::USBStream& stream,
                                                                std::shared_ptr<Platform::USBBuffer> buffer,
                                                                std::size_t length,
                                                                Platform::USBStream::Completion completion)
{
    // Raised before queueing, because the completion may run on the other thread before
    // enqueueRead returns.
    inFlight_->raise();
    auto queued = stream.enqueueRead(std::move(buffer), length,
                                     [inFlight = inFlight_, completion = std::move(completion)](Platform::IOReturn code,
                                                                                                std::size_t bytes) {
                                         completion(code, bytes);
                                         // Lowered after the completion has stored its result, so
                                         // a count of zero means that the results are written too.
                                         inFlight->lower();
                                     });
    // A read that was not queued gives its count back here; otherwise every later drain would time
    // out.
    if (!queued.ok()) inFlight_->lower();
    return queued;
}

// Cancels a stream's reads and waits for the completions. The wait is on the transport's whole
// count, not on this stream alone, and a count still above zero after drainSeconds wedges the
// transport, since the device may still write to a buffer.
void UASTransport::abort(Platform::USBStream& stream, const std::string& name)
{
    const auto aborted = stream.abort();
    if (!aborted.ok()) log_->note(fmt::format("UAS: abort {}: {}", name, aborted.error().description));
    if (!inFlight_->waitForNone(std::chrono::duration<double>(timing_.drainSeconds))) {
        wedge(name + " read didn't come back after abort");
    }
}

void UASTransport::giveUp()
{
    // The flag is stored before the lock is taken, while command registers first and reads the
    // flag afterwards. Whichever comes first, either this call finds the registered command or
    // that command sees the flag.
    givenUp_.store(true);
    std::lock_guard guard(waitingLock_);
    if (waiting_) waiting_->abandon();
}

// Nothing here clears the flag again, so after this call the transport can only be replaced.
void UASTransport::wedge(const std::string& reason)
{
    wedged_ = true;
    log_->note("UAS: " + reason + "; no more commands until the device is reset");
}

// Empty for 0 bytes, for more than maxTransferBytes and without a data-in pipe. A lent block may
// be longer than asked and is cut to size; the fallback asks the pool under the name "data", as
// command does.
std::span<std::uint8_t> UASTransport::readMemory(std::size_t bytes)
{
    if (bytes == 0 || bytes > static_cast<std::size_t>(maxTransferBytes) || !dataInPipe_) return {};
    if (const auto lent = dataInPipe_->readMemory(bytes); lent.size() >= bytes) return lent.first(bytes);
    return buffers_.buffer("data", bytes)->bytes().first(bytes);
}

// Checks the request, queues the reads, sends the command, waits, then judges the result in a
// fixed order: missing or failed status read, unreadable status IU, SCSI status, missing data,
// failed data read. The first one that applies becomes the Failure.
Support::Result<std::span<const std::uint8_t>, UASTransport::Failure>
UASTransport::command(std::span<const std::uint8_t> commandBlock, std::int64_t dataIn, double timeoutSeconds,
                      std::span<std::uint8_t> into)
{
    const auto op = operationCode(commandBlock);
    // These refusals, and the two size checks after them, come before anything is queued, so they
    // leave the device and the transport as they were.
    if (wedged_) return Support::failure(Failure::transport("an earlier command didn't finish"));
    if (givenUp_.load()) return Support::failure(Failure::transport(givenUpText));
    if (!status_ || !dataIn_) return Support::failure(Failure::setup("streams"));
    const auto iu = UAS::commandIU(commandBlock, streamTag);
    if (!iu) {
        // A longer block would need an additional CDB; sending its first 16 bytes would be another command.
        log_->note(fmt::format("UAS cmd {}: a command block of {} bytes is not sent (at most {})", op,
                               commandBlock.size(), UAS::maxCommandBlockBytes));
        return Support::failure(Failure::transport(
            fmt::format("a command block of {} bytes; at most {} can be sent", commandBlock.size(), UAS::maxCommandBlockBytes)));
    }
    // The limit itself passes: 16777216 bytes are read, 16777217 are refused.
    if (dataIn > maxTransferBytes) {
        log_->note(fmt::format("UAS cmd {}: a read of {} bytes is not sent (at most {})", op, dataIn, maxTransferBytes));
        return Support::failure(Failure::transport(fmt::format("a read of {} bytes is too large", dataIn)));
    }
    // Tested before the cast, since a negative count would turn into a huge unsigned length.
    const bool hasData = dataIn >= 1;
    const auto dataLength = hasData ? static_cast<std::size_t>(dataIn) : std::size_t{0};

    auto statusBuffer = buffers_.buffer("status", statusBufferBytes);
    std::shared_ptr<Platform::USBBuffer> dataBuffer;
    if (hasData && into.size() >= dataLength) {
        // The device lent this memory for the read: the data land where it holds them, with no copy.
        if (const auto lent = dataInPipe_->readMemory(dataLength); lent.size() >= dataLength && lent.data() == into.data()) {
            dataBuffer = std::make_shared<LentUSBBuffer>(into.first(dataLength));
        }
    }
    if (hasData && !dataBuffer) dataBuffer = buffers_.buffer("data", dataLength);
    // Each completion captures this pointer by value, which keeps the results alive for a read
    // that ends after the command has returned.
    auto results = std::make_shared<Results>();
    {
        // Registered before the reads go out: a give-up from now on wakes this command.
        std::lock_guard guard(waitingLock_);
        waiting_ = results;
    }
    // Clears the registration on every way out, so that a later giveUp does not wake a command
    // that is no longer waiting.
    struct Unregister {
        UASTransport& transport;
        ~Unregister()
        {
            std::lock_guard guard(transport.waitingLock_);
            transport.waiting_.reset();
        }
    } unregister{*this};
    // Catches a give-up that came after the first check but before the registration, and so found
    // nobody to wake.
    if (givenUp_.load()) results->abandon();
    // Given up while the device may hold the command: its reads are aborted,
    // and the device is to be reset before anyone else uses it.
    const auto givenUp = [&](bool statusQueued, bool dataQueued) {
        log_->note(fmt::format("UAS cmd {}: given up; the device is left to a reset", op));
        if (statusQueued) abort(*status_, "status");
        if (dataQueued) abort(*dataIn_, "data-in");
        // An abort above may have wedged the transport already; the test keeps the first reason in
        // the log and avoids a second line.
        if (!wedged_) wedge(fmt::format("cmd {}: given up", op));
        return Support::failure(Failure::transport(givenUpText));
    };

    // The reads go out before the command, so that the device finds somewhere to put its answer as
    // soon as it has one.
    auto queued = enqueue(*status_, statusBuffer, statusBufferBytes,
                          [results](Platform::IOReturn code, std::size_t bytes) { results->statusEnded(code, bytes); });
    if (!queued.ok()) {
        log_->note(fmt::format("UAS cmd {}: queue status: {}", op, queued.error().description));
        return Support::failure(Failure::transport(queued.error().description));
    }
    if (hasData) {
        queued = enqueue(*dataIn_, dataBuffer, dataLength,
                         [results](Platform::IOReturn code, std::size_t bytes) { results->dataEnded(code, bytes); });
        if (!queued.ok()) {
            log_->note(fmt::format("UAS cmd {}: queue data: {}", op, queued.error().description));
            // No command was sent yet, so taking the status read back is enough: the transport
            // stays usable unless the abort itself times out.
            abort(*status_, "status");
            return Support::failure(Failure::transport(queued.error().description));
        }
    }

    // Last look before the write, so a give-up during queueing keeps the command from being sent.
    if (results->isAbandoned()) return givenUp(true, hasData);
    auto commandBuffer = buffers_.buffer("command", UAS::commandIUBytes);
    std::copy(iu->begin(), iu->end(), commandBuffer->bytes().begin());
    const auto sent = commandPipe_->write(commandBuffer->bytes().first(UAS::commandIUBytes), timeoutSeconds);
    if (!sent.ok() && results->isAbandoned()) return givenUp(true, hasData);
    if (!sent.ok()) {
        log_->note(fmt::format("UAS cmd {}: command IU: {}", op, sent.error().description));
        // After a failed write it is unknown whether the device took the command, and the reads
        // are still queued, so no other command may follow.
        wedge(fmt::format("cmd {}: command IU failed", op));
        return Support::failure(Failure::transport(sent.error().description));
    }

    // Each deadline starts when its own wait begins. With a 10 second time-out and the default
    // timing, the waits after the write last at most 10.5 seconds when the status came in and 10.1
    // when it did not.
    const bool statusDone = results->waitForStatus(secondsFromNow(timeoutSeconds));
    const bool dataDone =
        !hasData || results->waitForData(secondsFromNow(statusDone ? timing_.dataAfterStatusSeconds
                                                                   : timing_.dataWithoutStatusSeconds));
    // A give-up that arrives after both reads have ended is ignored here, because the command is
    // complete and its result is known. Otherwise only the reads still out are aborted.
    if (results->isAbandoned() && !(statusDone && dataDone)) return givenUp(!statusDone, hasData && !dataDone);
    // From here on only this copy is read: a completion that comes later changes nothing of it.
    const auto outcome = results->snapshot();

    // Several branches below ask for the summary; the flag keeps it to one line per command.
    bool summaryNoted = false;
    const auto noteSummary = [&] {
        if (summaryNoted) return;
        summaryNoted = true;
        log_->note(fmt::format("UAS cmd {}: status {} (0x{:08X}, {} bytes), data {} (0x{:08X}, {} bytes)", op,
                               statusDone ? "done" : "none", static_cast<std::uint32_t>(outcome.statusReturn),
                               outcome.statusBytes, dataDone ? "done" : "none",
                               static_cast<std::uint32_t>(outcome.dataReturn), outcome.dataBytes));
    };

    bool dataAborted = false;
    // Skipped when the status read succeeded and the data read ended, even with an error; that
    // error is judged further down.
    if (!(statusDone && outcome.statusReturn == 0 && dataDone)) {
        noteSummary();
        // The wait's own answer decides, not the copy: a status that slipped in between the two
        // still counts as missing.
        if (!statusDone) {
            wedge(fmt::format("cmd {}: no status", op));
            return Support::failure(Failure::timeout("status"));
        }
        if (outcome.statusReturn != 0) {
            wedge(fmt::format("cmd {}: status read failed", op));
            return Support::failure(
                Failure::transport(fmt::format("status read 0x{:08X}", static_cast<std::uint32_t>(outcome.statusReturn))));
        }
        // Reached only with a good status read and a data read still queued, as when a device
        // rejects a command and sends no data. The read must be taken back before its buffer is
        // used again, but the status IU is judged first, so a rejection is reported as such and
        // not as a time-out.
        abort(*dataIn_, "data-in");
        dataAborted = true;
    }

    // Clamped to the buffer before it is used as a length: a reported 80 becomes 64, and parse
    // then turns down anything under 8.
    const auto statusBytes = static_cast<std::size_t>(std::clamp<std::int64_t>(outcome.statusBytes, 0, statusBufferBytes));
    const auto statusIU = UAS::StatusIU::parse(statusBuffer->bytes().first(statusBytes));
    if (!statusIU) {
        noteSummary();
        log_->note(fmt::format("UAS cmd {}: short status ({} bytes)", op, statusBytes));
        return Support::failure(Failure::transport("short status"));
    }
    // An IU that is not a Sense IU gives 255 and so fails below like a rejected command.
    const std::uint8_t scsiStatus = statusIU->scsiStatus();
    // A short read is no error: with 512 bytes asked for and 36 received, the caller gets a span
    // of 36.
    const auto dataBytes = dataAborted || !hasData
                               ? std::size_t{0}
                               : static_cast<std::size_t>(std::clamp<std::int64_t>(outcome.dataBytes, 0, dataIn));
    const auto statusLine = [&] {
        return fmt::format("UAS cmd {}: IU {:02X}, status {}, {} bytes", op, statusIU->iuID, scsiStatus, dataBytes);
    };

    if (scsiStatus != 0) {
        noteSummary();
        log_->note(statusLine());
        return Support::failure(Failure::status(scsiStatus));
    }
    // A good status does not make up for a data phase that failed or never
    // ended: the caller asked for data and has none it can trust.
    if (dataAborted) {
        log_->note(statusLine());
        return Support::failure(Failure::timeout("data"));
    }
    // The data read ended, but with an error code, so its bytes are not handed out even though the
    // SCSI status was good.
    if (hasData && outcome.dataReturn != 0) {
        noteSummary();
        log_->note(statusLine());
        return Support::failure(
            Failure::transport(fmt::format("data read 0x{:08X}", static_cast<std::uint32_t>(outcome.dataReturn))));
    }
    if (log_->notesSuccesses()) {
        noteSummary();
        log_->note(statusLine());
    }
    if (!hasData) return std::span<const std::uint8_t>();
    // For lent memory only the wrapper object goes away on return; the bytes belong to the device
    // and the span still points at them.
    return std::span<const std::uint8_t>(dataBuffer->bytes().first(dataBytes));
}

// Both early returns leave the streams and buffers untouched, because the device may still be
// using them. After a successful close, command fails for want of streams.
bool UASTransport::close()
{
    if (wedged_) return false;
    if (!inFlight_->waitForNone(std::chrono::duration<double>(timing_.drainSeconds))) return false;
    // The stream objects are dropped before streams are turned off on their pipes.
    status_.reset();
    dataIn_.reset();
    for (const auto& [pipe, name] : {std::pair{statusPipe_.get(), "status"}, std::pair{dataInPipe_.get(), "data-in"},
                                     std::pair{dataOutPipe_.get(), "data-out"}}) {
        if (!pipe) continue;
        const auto disabled = pipe->disableStreams();
        // A pipe that fails to turn its streams off is only logged; the others still get their
        // turn, and close reports true.
        if (!disabled.ok()) log_->note(fmt::format("UAS: disable {} streams: {}", name, disabled.error().description));
    }
    // Released last, when no queued read can still write into them.
    buffers_.empty();
    return true;
}

} // namespace DriveKit
