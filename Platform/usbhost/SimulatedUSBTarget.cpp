/*
 * Plays the enclosure behind the simulated USB objects: it holds the descriptors, the halts, the
 * driver state and the command in progress, and produces faults on request. A Bulk-Only command
 * enters through bulkOut(), which runs it on the drive and prepares data and status; bulkIn() then
 * hands these out phase by phase, and controlRequest() resets the exchange. Transfers and state
 * changes expect the caller to hold the mutex, while the public queries take it themselves.
 * Completions of queued reads go through schedule(), either to a worker thread or to the thread
 * now sending a command. Simulated waits use an interruptible clock, so a host can give up on
 * them.
 */
#include "Platform/usbhost/SimulatedUSBTarget.h"

#include "Platform/usbhost/SimulatedUSBDevice.h"
#include "Platform/usbhost/SimulatedUSBWire.h"

#include <fmt/format.h>

#include <algorithm>

namespace Platform {

namespace {

using namespace SimulatedUSBWire;

// Least significant byte first: 78 56 34 12 gives 0x12345678. The caller makes sure that four
// bytes exist from the offset on.
std::uint32_t readLittle32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// The reverse of readLittle32(); the vector must already be long enough, as nothing is appended.
void putLittle32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Builds the 13-byte CSW: signature at 0, the command's tag at 4, the residue at 8 and the status
// at 12.
std::vector<std::uint8_t> statusWrapper(std::uint32_t tag, std::uint32_t residue, std::uint8_t status)
{
    std::vector<std::uint8_t> csw(13, 0);
    putLittle32(csw, 0, cswSignature);
    putLittle32(csw, 4, tag);
    putLittle32(csw, 8, residue);
    csw[12] = status;
    return csw;
}

void appendEndpoint(std::vector<std::uint8_t>& into, std::uint8_t address, bool superSpeed, bool streams,
                    std::optional<std::uint8_t> pipeID)
{
    // The size goes out low byte first: 1024 becomes 00 04 and 512 becomes 00 02.
    const std::uint16_t maxPacket = superSpeed ? 1024 : 512;
    into.insert(into.end(), {7, 0x05, address, 0x02, static_cast<std::uint8_t>(maxPacket & 0xFF),
                             static_cast<std::uint8_t>(maxPacket >> 8), 0});
    // The companion descriptor must directly follow its endpoint. Its stream field is an exponent,
    // so 5 announces 32 streams.
    if (superSpeed) into.insert(into.end(), {6, 0x30, 15, static_cast<std::uint8_t>(streams ? 5 : 0), 0, 0});
    // The pipe usage descriptor is what lets a host tell UAS endpoints apart, and copyPipe() reads
    // its id back from the parsed form.
    if (pipeID) into.insert(into.end(), {4, 0x24, *pipeID, 0});
}

} // namespace

// ---------------------------------------------------------------------------
// The target.

SimulatedUSBTarget::SimulatedUSBTarget(Description description, std::unique_ptr<SimulatedSATADrive> drive,
                                       std::shared_ptr<Support::InterruptibleClock> waits)
    : description_(std::move(description)), waits_(std::move(waits)), drive_(std::move(drive))
{
    // The target looks up its settings in the parsed form of the same bytes the host gets. If they
    // do not parse, configuration_ stays empty, setting() finds nothing and no pipe can be copied,
    // but the target still exists.
    if (auto parsed = USBConfigurationDescriptor::parse(configurationBytes()); parsed.ok()) {
        configuration_ = std::move(parsed).value();
    }
    configured_ = description_.configured;
    alternate_ = description_.currentSetting;
    kernelDriver_ = description_.kernelDriver;
    // An empty driver name means that no kernel driver was ever attached.
    driverAttached_ = !kernelDriver_.empty();
}

// The jobs of the completion thread. The thread holds them too, so it never
// touches the target itself and can outlive it by the end of its loop.
struct SimulatedUSBTarget::Completions {
    std::mutex mutex;
    std::condition_variable changed;
    // Ordered by due time; jobs due at the same moment keep the order in which they were added.
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> jobs;
    bool stopping = false;
    bool running = false; // a job runs now

    static void run(const std::shared_ptr<Completions>& self)
    {
        std::unique_lock lock(self->mutex);
        // Stopping is checked before each job, so jobs still waiting when the target goes are
        // dropped without being run.
        while (!self->stopping) {
            if (self->jobs.empty()) {
                self->changed.wait(lock);
                continue;
            }
            const auto due = self->jobs.begin()->first;
            if (std::chrono::steady_clock::now() < due) {
                // A wake-up proves nothing by itself: the loop looks at the first job again, which
                // may be a new one due sooner.
                self->changed.wait_until(lock, due);
                continue;
            }
            // Taken out of the map before unlocking, because others may add jobs while this one
            // runs.
            auto job = std::move(self->jobs.begin()->second);
            self->jobs.erase(self->jobs.begin());
            // While a job runs the map can be empty, so this flag tells schedule() that an earlier
            // completion is still under way.
            self->running = true;
            lock.unlock();
            job();
            // Frees what the job captured while the mutex is not held. That may drop the last
            // reference to the target, whose destructor locks this same mutex.
            job = nullptr;
            lock.lock();
            self->running = false;
        }
    }
};

SimulatedUSBTarget::~SimulatedUSBTarget()
{
    // The worker starts with the first scheduled job, so without one there is no thread to stop.
    if (!completions_) return;
    {
        // Set under the mutex so that the worker cannot miss it between testing the flag and
        // starting to wait.
        std::lock_guard lock(completions_->mutex);
        completions_->stopping = true;
    }
    completions_->changed.notify_all();
    // A thread cannot join itself. Its loop holds its own reference to the completions, so it can
    // finish after the target is gone.
    if (worker_.get_id() == std::this_thread::get_id()) {
        worker_.detach(); // the last holder let go inside a completion: the loop ends on its own
    } else {
        worker_.join();
    }
}

std::vector<std::string> SimulatedUSBTarget::events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

bool SimulatedUSBTarget::kernelDriverAttached() const
{
    std::lock_guard lock(mutex_);
    return driverAttached_;
}

std::uint64_t SimulatedUSBTarget::commandsReceived() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

std::size_t SimulatedUSBTarget::mostQueuedReads() const
{
    std::lock_guard lock(mutex_);
    return mostQueued_;
}

std::size_t SimulatedUSBTarget::queuedReads() const
{
    std::lock_guard lock(mutex_);
    // Adds up the queues of all pipes at this moment.
    std::size_t count = 0;
    for (const auto& [pipeID, queue] : streams_) count += queue.reads.size();
    return count;
}

std::size_t SimulatedUSBTarget::transferBuffersMade() const
{
    std::lock_guard lock(mutex_);
    return buffersMade_;
}

bool SimulatedUSBTarget::gone() const
{
    std::lock_guard lock(mutex_);
    return gone_;
}

Support::Result<std::shared_ptr<USBDevice>, USBError> SimulatedUSBTarget::open(const USBHost::OpenOptions& options)
{
    std::lock_guard lock(mutex_);
    if (gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
    record(options.capture ? "open device (capture)" : "open device");
    waits_->resume(); // a device opened afresh is not given up
    // The device shares ownership of the target, which must therefore itself be held by a shared
    // pointer.
    return makeSimulatedUSBDevice(shared_from_this(), options);
}

USBDeviceFacts SimulatedUSBTarget::facts() const
{
    std::lock_guard lock(mutex_);
    USBDeviceFacts facts;
    facts.locationID = description_.locationID;
    facts.vendorID = description_.vendorID;
    facts.productID = description_.productID;
    if (description_.reportsConfiguration) facts.configuration = configurationBytes();
    // Interfaces are listed once the device is configured. The driver's name is empty while the
    // driver is detached, and the protocol is 0 when the current setting is not in the
    // configuration.
    if (configured_) {
        const auto* current = setting(alternate_);
        facts.interfaces.push_back(USBDeviceFacts::Interface{description_.interfaceNumber, 8,
                                                             current ? current->protocol : std::uint8_t{0},
                                                             driverAttached_ ? kernelDriver_ : std::string()});
    }
    return facts;
}

void SimulatedUSBTarget::record(std::string event)
{
    constexpr std::size_t keptEvents = 10'000;
    // At 10,000 events the oldest 5,000 go in one step, so a long run keeps at least the latest
    // 5,000 without shifting the list at each event.
    if (events_.size() >= keptEvents) events_.erase(events_.begin(), events_.begin() + keptEvents / 2);
    events_.push_back(std::move(event));
}

// Returns the first fault in list order that fits the command. Call it once per command and after
// commands_ has been raised, since each match is counted and a fault for command 1 means the first
// one received.
std::optional<SimulatedUSBTarget::Fault> SimulatedUSBTarget::faultFor(std::span<const std::uint8_t> block)
{
    for (std::size_t i = 0; i < description_.faults.size(); ++i) {
        const auto& fault = description_.faults[i];
        if (fault.command && *fault.command != commands_) continue;
        // The operation is compared with the first byte of the command block; an empty block fits
        // no fault that names one.
        if (fault.operation && (block.empty() || block[0] != *fault.operation)) continue;
        auto& hits = faultHits_[i];
        // A limit of 0 means no limit. With times at 2, the first two fitting commands get the
        // fault and the third moves on to later entries.
        if (fault.times != 0 && hits >= fault.times) continue;
        ++hits;
        return fault;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> SimulatedUSBTarget::builtConfiguration() const
{
    // Bytes 2 and 3 hold the total length and stay 0 until everything has been appended.
    std::vector<std::uint8_t> bytes{9, 0x02, 0, 0, 1, 1, 0, 0x80, 50};
    for (std::size_t alternate = 0; alternate < description_.settings.size(); ++alternate) {
        const bool uas = description_.settings[alternate] == Setting::uas;
        // A setting's position in the list is its alternate number. The endpoint count, 4 or 2,
        // has to match the calls below.
        bytes.insert(bytes.end(), {9, 0x04, description_.interfaceNumber, static_cast<std::uint8_t>(alternate),
                                   static_cast<std::uint8_t>(uas ? 4 : 2), 0x08, 0x06,
                                   static_cast<std::uint8_t>(uas ? 0x62 : 0x50), 0});
        const bool superSpeed = description_.superSpeed;
        if (uas) {
            // The command pipe is the one UAS endpoint announced without streams, in line with
            // enableStreams() refusing it.
            appendEndpoint(bytes, 0x01, superSpeed, false, commandPipeID);
            appendEndpoint(bytes, 0x82, superSpeed, true, statusPipeID);
            appendEndpoint(bytes, 0x83, superSpeed, true, dataInPipeID);
            appendEndpoint(bytes, 0x04, superSpeed, true, dataOutPipeID);
        } else {
            appendEndpoint(bytes, 0x81, superSpeed, false, std::nullopt);
            appendEndpoint(bytes, 0x02, superSpeed, false, std::nullopt);
        }
    }
    // One Bulk-Only setting without SuperSpeed takes 9 + 9 + 7 + 7 = 32 bytes, stored as 20 00.
    // One UAS setting with SuperSpeed takes 9 + 9 + 4 × 17 = 86, stored as 56 00.
    bytes[2] = static_cast<std::uint8_t>(bytes.size() & 0xFF);
    bytes[3] = static_cast<std::uint8_t>(bytes.size() >> 8);
    return bytes;
}

std::vector<std::uint8_t> SimulatedUSBTarget::configurationBytes() const
{
    // A descriptor given in the description replaces the built one whole, and the settings are
    // then looked up in it as well.
    return description_.configurationDescriptor ? *description_.configurationDescriptor : builtConfiguration();
}

const USBInterfaceDescriptor* SimulatedUSBTarget::setting(std::uint8_t alternate) const
{
    // The pointer leads into configuration_, so it is valid as long as that is left unchanged.
    return configuration_ ? configuration_->find(description_.interfaceNumber, alternate) : nullptr;
}

std::optional<SimulatedUSBTarget::Setting> SimulatedUSBTarget::settingKind(std::uint8_t alternate) const
{
    // Judged by the protocol byte in the parsed descriptor, not by the description's list, so it
    // also holds for a descriptor given as bytes. Another protocol has no kind.
    const auto* found = setting(alternate);
    if (!found) return std::nullopt;
    if (found->protocol == 0x62) return Setting::uas;
    if (found->protocol == 0x50) return Setting::bulkOnly;
    return std::nullopt;
}

// Spends simulated time and tells whether the host is still waiting. Zero or negative time skips
// the sleep but still reports an interruption. The cap of an hour keeps the nanosecond count far
// inside 64 bits.
bool SimulatedUSBTarget::spend(double seconds)
{
    if (seconds > 0) waits_->sleepFor(Support::Duration(static_cast<std::int64_t>(std::min(seconds, 3600.0) * 1e9)));
    return !waits_->interrupted();
}

// The outcome of a transfer that gets no answer: timeout when the whole wait passed, aborted when
// the host gave up on it.
USBError SimulatedUSBTarget::waitedOut(double seconds)
{
    if (!spend(seconds)) {
        record("transfer given up");
        return USBError::of(IOReturnCode::aborted);
    }
    return USBError::of(IOReturnCode::timeout);
}

void SimulatedUSBTarget::vanish()
{
    // Set first, so calls that come later see the device as gone; the queued reads then end with
    // the same reason.
    gone_ = true;
    record("gone");
    endQueuedReads(IOReturnCode::noDevice);
}

void SimulatedUSBTarget::endQueuedReads(IOReturn code)
{
    for (auto& [pipeID, queue] : streams_) {
        for (auto& read : queue.reads) {
            // Scheduled and not called here, because the caller holds the target's lock and a
            // completion may want to send again.
            schedule(0, [completion = std::move(read.completion), code] {
                if (completion) completion(code, 0);
            });
        }
        // Empties the queue at once, so a read cannot be ended a second time while its completion
        // is still waiting to run.
        queue = {};
    }
}

void SimulatedUSBTarget::portReset()
{
    record("port reset");
    // The device forgets every command it was given: queued reads end, a
    // command it was stuck on is dropped, and the bridge starts afresh.
    endQueuedReads(IOReturnCode::aborted);
    streamsOn_.clear();
    phase_ = BulkPhase::idle;
    pendingData_ = {};
    pendingOwned_.clear();
    pendingStatus_.clear();
    current_.reset();
    // Unlike the class reset in controlRequest(), this also lifts the halts, so the host need not
    // clear any stall afterwards.
    inHalted_ = outHalted_ = false;
    wantsResetRecovery_ = resetRecoveryAfterStatus_ = hangs_ = statusStallPending_ = dataStalls_ = false;
}

void SimulatedUSBTarget::setDriverListener(DriverListener listener)
{
    std::lock_guard lock(mutex_);
    driverListener_ = std::move(listener);
}

void SimulatedUSBTarget::detachDriver()
{
    // The state changes and the event is recorded before the listener hears of it. The listener
    // runs with the target's lock held.
    driverAttached_ = false;
    record("detach " + kernelDriver_);
    if (driverListener_) driverListener_(false);
}

void SimulatedUSBTarget::attachDriver()
{
    // A device that is gone or has no named driver has nothing to attach, and its listener is not
    // called.
    if (gone_ || kernelDriver_.empty()) return;
    driverAttached_ = true;
    record("attach " + kernelDriver_);
    if (driverListener_) driverListener_(true);
}

// ---------------------------------------------------------------------------
// Bulk-Only.

Support::Result<std::size_t, USBError> SimulatedUSBTarget::bulkOut(std::span<const std::uint8_t> bytes,
                                                                  double timeoutSeconds)
{
    // Takes one CBW per call. The tests run from the widest condition to the narrowest: device
    // gone, host gave up, pipe halted, then a reset recovery that is due.
    if (gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
    if (abandoned()) return Support::failure(USBError::of(IOReturnCode::aborted));
    if (outHalted_) return Support::failure(USBError::of(USBReturnCode::pipeStalled));
    if (wantsResetRecovery_) {
        // Until the host has done the reset recovery, every CBW is refused.
        record("CBW refused: reset recovery due");
        inHalted_ = outHalted_ = true;
        return Support::failure(USBError::of(USBReturnCode::pipeStalled));
    }
    // Valid means the exact length, the right signature, no reserved flag bits, LUN 0 and a
    // command block of 1 to 16 bytes. The size test stands first so that the later reads stay
    // inside the span.
    const bool wellFormed = bytes.size() == cbwBytes && readLittle32(bytes, 0) == cbwSignature &&
                            (bytes[12] & 0x7F) == 0 && bytes[13] == 0 && bytes[14] >= 1 && bytes[14] <= 16;
    const std::uint32_t dataLength = wellFormed ? readLittle32(bytes, 8) : 0;
    const bool dataIn = wellFormed && (bytes[12] & 0x80) != 0;
    if (!wellFormed || (dataLength > 0 && !dataIn)) {
        // Not a CBW this bridge takes: stall both pipes until the reset recovery.
        record(fmt::format("invalid CBW of {} bytes", bytes.size()));
        wantsResetRecovery_ = true;
        inHalted_ = outHalted_ = true;
        // The bytes count as sent; the host learns of the trouble from the stall at its next
        // transfer.
        return bytes.size();
    }
    const std::uint32_t tag = readLittle32(bytes, 4);
    // The command block starts at byte 15 of the CBW, and byte 14 gives its length.
    const auto block = bytes.subspan(15, bytes[14]);
    // Raised before faultFor() looks at it, which makes the first command number 1.
    ++commands_;
    record(fmt::format("CBW {:08X} {} {} {:02X}", tag, dataLength, dataLength > 0 ? "in" : "none", block[0]));

    // A new command drops whatever the last one left unread. The view goes first because it may
    // point into pendingOwned_.
    pendingData_ = {};
    pendingOwned_.clear();
    pendingStatus_.clear();
    dataStalls_ = statusStallPending_ = hangs_ = resetRecoveryAfterStatus_ = false;
    current_ = faultFor(block);
    const auto is = [this](Fault::Kind kind) { return current_ && current_->kind == kind; };
    // A vanish meant for the data or status phase waits for bulkIn() to reach that phase.
    if (is(Fault::Kind::vanish) && current_->phase == Fault::Phase::command) {
        vanish();
        return Support::failure(USBError::of(IOReturnCode::noDevice));
    }
    if (is(Fault::Kind::commandStall)) {
        // Halts OUT alone, while an invalid CBW halts both. Once the halt is cleared, the recovery
        // that is due refuses the next CBW.
        outHalted_ = true;
        wantsResetRecovery_ = true;
        return Support::failure(USBError::of(USBReturnCode::pipeStalled));
    }
    if (is(Fault::Kind::commandTimeout)) {
        wantsResetRecovery_ = true;
        return Support::failure(waitedOut(timeoutSeconds));
    }

    // The drive runs the whole command here; the later phases just hand out what it left.
    auto answer = drive_->execute(block, dataLength, timeoutSeconds);
    phase_ = dataLength > 0 ? BulkPhase::data : BulkPhase::status;
    if (abandoned()) {
        // The host gave up while the drive took its time: the CBW never went out.
        hangs_ = true;
        record("transfer given up");
        return Support::failure(USBError::of(IOReturnCode::aborted));
    }
    if (!answer.answered) {
        // The CBW itself was accepted. With hangs_ set, each following read waits out its time
        // until a reset or a new command.
        hangs_ = true;
        return bytes.size();
    }
    // The data stay where the drive put them (a read's in its own memory,
    // valid until its next command, which comes only after this one's status).
    std::span<const std::uint8_t> data;
    if (answer.status == SimulatedSATADrive::good) {
        if (answer.readData.empty()) {
            // The view must point at the member and not at the drive's answer, which ends with
            // this call.
            pendingOwned_ = std::move(answer.data);
            data = pendingOwned_;
        } else {
            data = answer.readData;
        }
        // No more than the host asked for: 512 bytes of answer to a command with a length of 36
        // are cut to 36.
        data = data.first(std::min<std::size_t>(data.size(), dataLength));
    } else if (dataLength > 0) {
        dataStalls_ = true; // a failed command's data phase ends in a STALL
    }
    std::uint8_t status = answer.status == SimulatedSATADrive::good ? 0 : 1;
    // Without a given count half of the data goes: 512 bytes become 256. A count above what there
    // is changes nothing.
    if (is(Fault::Kind::shortData)) data = data.first(std::min(data.size(), current_->bytes.value_or(data.size() / 2)));
    if (is(Fault::Kind::dataStall)) dataStalls_ = true;
    // The command itself may have succeeded although its data did not arrive, so the status is the
    // fault's own, good unless stated.
    if (is(Fault::Kind::dataStall) || is(Fault::Kind::dataTimeout)) status = current_->status.value_or(0);
    if (is(Fault::Kind::checkCondition)) status = 1;
    if (is(Fault::Kind::phaseError)) status = 2;
    const bool dataGoes = !dataStalls_ && !is(Fault::Kind::dataTimeout);
    // The residue below depends on this. Of 512 bytes asked for, 256 sent leave a residue of 256,
    // and a stalled data phase leaves all 512.
    const auto sent = dataGoes ? static_cast<std::uint32_t>(data.size()) : 0u;
    pendingData_ = data;

    auto csw = statusWrapper(tag, dataLength - sent, status);
    // Copied before the faults below alter the wrapper, so that a stale status later is an intact
    // one from the command before.
    const auto honest = csw;
    // The old wrapper is queued ahead of the new one, so the first status read shows the previous
    // tag and the second the right one. The first command has no predecessor and gets its normal
    // status.
    if (is(Fault::Kind::staleStatus) && !previousStatus_.empty()) pendingStatus_.push_back(previousStatus_);
    // Flips the low 16 bits: tag 0x00000001 comes back as 0x0000FFFE, which differs from the real
    // tag whatever that is.
    if (is(Fault::Kind::wrongTag)) putLittle32(csw, 4, tag ^ 0x0000FFFFu);
    if (is(Fault::Kind::badSignature)) csw[3] = 'X';
    // One byte short, 12 of 13, unless the fault gives a length.
    if (is(Fault::Kind::shortStatus)) csw.resize(std::min<std::size_t>(csw.size(), current_->bytes.value_or(12)));
    if (is(Fault::Kind::statusStall)) statusStallPending_ = true;
    if (is(Fault::Kind::phaseError)) resetRecoveryAfterStatus_ = true;
    // With nothing queued, a status read waits out its time.
    if (!is(Fault::Kind::statusTimeout)) pendingStatus_.push_back(std::move(csw));
    previousStatus_ = honest;
    return bytes.size();
}

// Answers one IN transfer according to the phase bulkOut() left: first the data when some were
// asked for, then the status. Which one the host gets depends on the order of its reads, not on
// the size it asks for.
Support::Result<std::size_t, USBError> SimulatedUSBTarget::bulkIn(std::span<std::uint8_t> into, double timeoutSeconds)
{
    if (gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
    if (abandoned()) return Support::failure(USBError::of(IOReturnCode::aborted));
    if (inHalted_) return Support::failure(USBError::of(USBReturnCode::pipeStalled));
    const auto is = [this](Fault::Kind kind) { return current_ && current_->kind == kind; };
    const auto phase = current_ ? current_->phase : Fault::Phase::data;
    if (phase_ == BulkPhase::data) {
        if (is(Fault::Kind::vanish) && phase == Fault::Phase::data) {
            vanish();
            return Support::failure(USBError::of(IOReturnCode::noDevice));
        }
        // Returns before the phase moves on, so a hanging command stays in its data phase and a
        // repeated read waits again.
        if (hangs_) return Support::failure(waitedOut(timeoutSeconds));
        // The data phase is over after one read, even if that read times out or stalls, so the
        // next one gets the status.
        phase_ = BulkPhase::status;
        if (is(Fault::Kind::dataTimeout)) return Support::failure(waitedOut(timeoutSeconds));
        if (dataStalls_) {
            inHalted_ = true;
            return Support::failure(USBError::of(USBReturnCode::pipeStalled));
        }
        // The smaller size counts: with 512 bytes pending and room for 36, the host gets 36 and
        // the next read returns status.
        const auto count = std::min(pendingData_.size(), into.size());
        // A host that reads into the memory the drive lent finds the data already there.
        if (into.data() != pendingData_.data()) std::copy_n(pendingData_.begin(), count, into.begin());
        return count;
    }
    if (phase_ == BulkPhase::status) {
        if (is(Fault::Kind::vanish) && phase == Fault::Phase::status) {
            vanish();
            return Support::failure(USBError::of(IOReturnCode::noDevice));
        }
        if (statusStallPending_) {
            // The stall happens once. After clearing it the host reads the status wrapper that is
            // still queued.
            statusStallPending_ = false;
            inHalted_ = true;
            return Support::failure(USBError::of(USBReturnCode::pipeStalled));
        }
        if (hangs_ || pendingStatus_.empty()) return Support::failure(waitedOut(timeoutSeconds));
        const auto block = std::move(pendingStatus_.front());
        pendingStatus_.pop_front();
        const auto count = std::min(block.size(), into.size());
        std::copy_n(block.begin(), count, into.begin());
        // A stale status leaves another wrapper in the queue, so the phase ends with the last one.
        // A phase error makes the recovery due here, after the host could read it.
        if (pendingStatus_.empty()) {
            phase_ = BulkPhase::idle;
            if (resetRecoveryAfterStatus_) wantsResetRecovery_ = true;
        }
        return count;
    }
    // With no command in progress there is nothing to send, so the read takes its full time.
    return Support::failure(waitedOut(timeoutSeconds));
}

Support::Result<std::size_t, USBError> SimulatedUSBTarget::controlRequest(const USBSetupPacket& setup,
                                                                         std::span<std::uint8_t> data)
{
    if (gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
    if (abandoned()) return Support::failure(USBError::of(IOReturnCode::aborted));
    // The Bulk-Only reset, the first step of reset recovery. When configured to fail it returns
    // before changing anything, so the recovery stays due.
    if (setup.requestType == 0x21 && setup.request == 0xFF) {
        record("reset");
        if (description_.resetFailure) return Support::failure(USBError::of(*description_.resetFailure));
        phase_ = BulkPhase::idle;
        pendingData_ = {};
        pendingOwned_.clear();
        pendingStatus_.clear();
        // The halts stay set on purpose of the protocol: the host has to clear both endpoints
        // itself after this request.
        wantsResetRecovery_ = resetRecoveryAfterStatus_ = hangs_ = statusStallPending_ = false;
        current_.reset();
        return std::size_t{0};
    }
    if (setup.requestType == 0xA1 && setup.request == 0xFE) {
        record("get max LUN");
        if (description_.maxLUNFailure) return Support::failure(USBError::of(*description_.maxLUNFailure));
        // Zero bytes returned means the device named no LUN, and data stays untouched.
        if (!description_.maxLUN || data.empty()) return std::size_t{0};
        data[0] = *description_.maxLUN;
        return std::size_t{1};
    }
    record(fmt::format("request {:02X} {:02X} refused", setup.requestType, setup.request));
    // An unknown request stalls just itself. No halt is set, so the next control request is
    // accepted.
    return Support::failure(USBError::of(USBReturnCode::pipeStalled));
}

SimulatedUSBTarget::Completions& SimulatedUSBTarget::completions()
{
    if (!completions_) {
        completions_ = std::make_shared<Completions>();
        // The thread gets its own reference to the completions and none to the target, so it does
        // not keep the target alive.
        worker_ = std::thread([completions = completions_] { Completions::run(completions); });
    }
    return *completions_;
}

void SimulatedUSBTarget::schedule(double afterMilliseconds, std::function<void()> job)
{
    // Real time, not the simulated clock. The delay is held between 0 and 3.6 million
    // milliseconds, an hour, before it becomes microseconds: 1.5 gives 1500.
    const auto due = std::chrono::steady_clock::now() +
                     std::chrono::microseconds(static_cast<std::int64_t>(std::clamp(afterMilliseconds, 0.0, 3.6e6) * 1000));
    auto& shared = completions();
    if (afterMilliseconds <= 0 && atOnce_) {
        // Due now while a command is being sent: the sending thread runs it
        // once it has let go of the target, unless earlier completions still
        // wait their turn here.
        std::lock_guard lock(shared.mutex);
        if (shared.jobs.empty() && !shared.running) {
            atOnce_->push_back(std::move(job));
            return;
        }
    }
    {
        std::lock_guard lock(completions_->mutex);
        // Reached by delayed jobs, by jobs due now while no command is being sent, and by those
        // that must queue behind earlier ones.
        completions_->jobs.emplace(due, std::move(job));
    }
    // Wakes the worker even if it waits for a later job, since the new one may be due sooner.
    completions_->changed.notify_all();
}

} // namespace Platform
