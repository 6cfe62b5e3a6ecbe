#include "Platform/usbhost/SimulatedUSBTarget.h"

#include <fmt/format.h>

#include <algorithm>

namespace Platform {

namespace {

constexpr std::uint32_t cbwSignature = 0x43425355; // "USBC"
constexpr std::uint32_t cswSignature = 0x53425355; // "USBS"
constexpr std::size_t cbwBytes = 31;
constexpr std::size_t commandIUBytes = 32;
constexpr std::uint8_t commandPipeID = 1, statusPipeID = 2, dataInPipeID = 3, dataOutPipeID = 4;

std::uint32_t readLittle32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

void putLittle32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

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
    const std::uint16_t maxPacket = superSpeed ? 1024 : 512;
    into.insert(into.end(), {7, 0x05, address, 0x02, static_cast<std::uint8_t>(maxPacket & 0xFF),
                             static_cast<std::uint8_t>(maxPacket >> 8), 0});
    if (superSpeed) into.insert(into.end(), {6, 0x30, 15, static_cast<std::uint8_t>(streams ? 5 : 0), 0, 0});
    if (pipeID) into.insert(into.end(), {4, 0x24, *pipeID, 0});
}

} // namespace

// ---------------------------------------------------------------------------
// The stand-in objects over a target.

class SimulatedUSBStream final : public USBStream {
public:
    SimulatedUSBStream(std::shared_ptr<SimulatedUSBTarget> target, std::uint8_t pipeID)
        : target_(std::move(target)), pipeID_(pipeID)
    {
    }

    Support::Result<void, USBError> enqueueRead(std::shared_ptr<USBBuffer> buffer, std::size_t length,
                                                Completion completion) override
    {
        if (!buffer || length > buffer->size()) {
            return Support::failure(USBError::of(IOReturnCode::badArgument, "the read is larger than its buffer"));
        }
        std::lock_guard lock(target_->mutex_);
        SimulatedUSBTarget::QueuedRead read;
        read.buffer = std::move(buffer);
        read.length = length;
        read.completion = std::move(completion);
        return target_->enqueue(pipeID_, std::move(read));
    }

    Support::Result<void, USBError> abort() override
    {
        std::lock_guard lock(target_->mutex_);
        return target_->abort(pipeID_);
    }

private:
    std::shared_ptr<SimulatedUSBTarget> target_;
    std::uint8_t pipeID_;
};

class SimulatedUSBPipe final : public USBPipe {
public:
    // What the endpoint is to the bridge: Bulk-Only's two pipes, or a UAS pipe id.
    enum class Role { bulkIn, bulkOut, uas };

    SimulatedUSBPipe(std::shared_ptr<SimulatedUSBTarget> target, std::shared_ptr<bool> interfaceOpen,
                     const USBEndpointDescriptor& endpoint, Role role, std::uint8_t pipeID)
        : target_(std::move(target)), interfaceOpen_(std::move(interfaceOpen)), address_(endpoint.address),
          maxPacketSize_(endpoint.maxPacketSize), role_(role), pipeID_(pipeID)
    {
    }

    std::uint8_t address() const override { return address_; }
    std::uint16_t maxPacketSize() const override { return maxPacketSize_; }

    Support::Result<std::size_t, USBError> read(std::span<std::uint8_t> into, double timeoutSeconds) override
    {
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        if (role_ != Role::bulkIn) return Support::failure(USBError::of(IOReturnCode::badArgument, "not a bulk IN pipe"));
        return target_->bulkIn(into, timeoutSeconds);
    }

    Support::Result<std::size_t, USBError> write(std::span<const std::uint8_t> bytes, double timeoutSeconds) override
    {
        if (role_ == Role::uas && pipeID_ == commandPipeID) {
            // Reads the command completes at once complete on this thread,
            // as on a host whose sending thread also handles its transfers'
            // events, and only after the target is let go of, so a completion
            // may send again; later ones on the target's own thread.
            std::vector<std::function<void()>> atOnce;
            auto sent = [&]() -> Support::Result<std::size_t, USBError> {
                std::lock_guard lock(target_->mutex_);
                if (auto problem = unusable()) return Support::failure(*problem);
                target_->atOnce_ = &atOnce;
                auto answer = target_->commandIU(bytes, timeoutSeconds);
                target_->atOnce_ = nullptr;
                return answer;
            }();
            for (auto& completion : atOnce) completion();
            return sent;
        }
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        if (role_ == Role::bulkOut) return target_->bulkOut(bytes, timeoutSeconds);
        return Support::failure(USBError::of(IOReturnCode::unsupported, "this bridge takes no data from the host"));
    }

    Support::Result<void, USBError> clearStall() override
    {
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        target_->record(fmt::format("clear {:02X}", address_));
        if (role_ == Role::bulkIn) target_->inHalted_ = false;
        if (role_ == Role::bulkOut) target_->outHalted_ = false;
        return {};
    }

    Support::Result<void, USBError> enableStreams() override
    {
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        const auto& description = target_->description_;
        if (role_ != Role::uas || pipeID_ == commandPipeID || !description.superSpeed) {
            return Support::failure(USBError::of(IOReturnCode::unsupported, "the endpoint has no streams"));
        }
        if (description.streamsFailure) return Support::failure(USBError::of(*description.streamsFailure));
        target_->streamsOn_[pipeID_] = true;
        target_->record(fmt::format("streams on {:02X}", address_));
        return {};
    }

    Support::Result<void, USBError> disableStreams() override
    {
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        if (!target_->streamsOn_[pipeID_]) {
            return Support::failure(USBError::of(IOReturnCode::unsupported, "the endpoint's streams are off"));
        }
        target_->streamsOn_[pipeID_] = false;
        target_->record(fmt::format("streams off {:02X}", address_));
        return {};
    }

    Support::Result<std::shared_ptr<USBStream>, USBError> stream(std::uint32_t streamID) override
    {
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        if (streamID != 1 || !target_->streamsOn_[pipeID_]) {
            return Support::failure(USBError::of(IOReturnCode::badArgument, fmt::format("no stream {}", streamID)));
        }
        return std::shared_ptr<USBStream>(std::make_shared<SimulatedUSBStream>(target_, pipeID_));
    }

    std::span<std::uint8_t> readMemory(std::size_t bytes) override
    {
        std::lock_guard lock(target_->mutex_);
        if (unusable()) return {};
        const bool carriesData = role_ == Role::bulkIn || (role_ == Role::uas && pipeID_ == dataInPipeID);
        if (!carriesData || !target_->drive_) return {};
        return target_->drive_->readMemory(bytes);
    }

private:
    // The caller holds the target's lock.
    std::optional<USBError> unusable() const
    {
        if (target_->gone_) return USBError::of(IOReturnCode::noDevice);
        if (!*interfaceOpen_) return USBError::of(IOReturnCode::noDevice, "the interface was released");
        return std::nullopt;
    }

    std::shared_ptr<SimulatedUSBTarget> target_;
    std::shared_ptr<bool> interfaceOpen_;
    std::uint8_t address_;
    std::uint16_t maxPacketSize_;
    Role role_;
    std::uint8_t pipeID_;
};

class SimulatedUSBInterface final : public USBInterface {
public:
    SimulatedUSBInterface(std::shared_ptr<SimulatedUSBTarget> target, bool tookDriver)
        : target_(std::move(target)), open_(std::make_shared<bool>(true)), tookDriver_(tookDriver)
    {
    }
    ~SimulatedUSBInterface() override { destroy(); }
    SimulatedUSBInterface(const SimulatedUSBInterface&) = delete;
    SimulatedUSBInterface& operator=(const SimulatedUSBInterface&) = delete;

    std::vector<std::uint8_t> interfaceDescriptor() const override
    {
        std::lock_guard lock(target_->mutex_);
        if (const auto* setting = target_->setting(target_->alternate_)) return interfaceDescriptorBytes(*setting);
        return {};
    }

    Support::Result<void, USBError> selectAlternateSetting(std::uint8_t alternate) override
    {
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        const auto& failures = target_->description_.selectFailures;
        if (const auto found = failures.find(alternate); found != failures.end()) {
            target_->record(fmt::format("select {} refused", alternate));
            return Support::failure(USBError::of(found->second));
        }
        if (!target_->setting(alternate)) {
            return Support::failure(USBError::of(IOReturnCode::badArgument, fmt::format("no alternate setting {}", alternate)));
        }
        target_->alternate_ = alternate;
        target_->streamsOn_.clear();
        target_->phase_ = SimulatedUSBTarget::BulkPhase::idle;
        target_->record(fmt::format("select {}", alternate));
        return {};
    }

    Support::Result<std::shared_ptr<USBPipe>, USBError> copyPipe(std::uint8_t address) override
    {
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        const auto& failures = target_->description_.pipeFailures;
        if (const auto found = failures.find(address); found != failures.end()) {
            return Support::failure(USBError::of(found->second));
        }
        const auto* setting = target_->setting(target_->alternate_);
        const auto kind = target_->settingKind(target_->alternate_);
        if (setting) {
            for (const auto& endpoint : setting->endpoints) {
                if (endpoint.address != address) continue;
                auto role = endpoint.isIn() ? SimulatedUSBPipe::Role::bulkIn : SimulatedUSBPipe::Role::bulkOut;
                std::uint8_t pipeID = 0;
                if (kind == SimulatedUSBTarget::Setting::uas) {
                    role = SimulatedUSBPipe::Role::uas;
                    pipeID = endpoint.pipeIDs.empty() ? 0 : endpoint.pipeIDs.back();
                }
                return std::shared_ptr<USBPipe>(std::make_shared<SimulatedUSBPipe>(target_, open_, endpoint, role, pipeID));
            }
        }
        return Support::failure(USBError::of(
            IOReturnCode::badArgument,
            fmt::format("no endpoint {:02X} in alternate setting {}", address, target_->alternate_)));
    }

    Support::Result<std::size_t, USBError> deviceRequest(const USBSetupPacket& setup, std::span<std::uint8_t> data,
                                                         double) override
    {
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        if (data.size() < setup.length) {
            return Support::failure(USBError::of(IOReturnCode::badArgument, "the request's data does not fit"));
        }
        return target_->controlRequest(setup, data.first(setup.length));
    }

    Support::Result<std::shared_ptr<USBBuffer>, USBError> ioData(std::size_t capacity) override
    {
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        if (const auto failure = target_->description_.transferMemoryFailure) {
            return Support::failure(USBError::of(*failure));
        }
        ++target_->buffersMade_;
        return ordinaryUSBBuffer(capacity);
    }

    void destroy() override
    {
        std::lock_guard lock(target_->mutex_);
        if (!*open_) return;
        *open_ = false;
        target_->claimed_ = false;
        target_->record("release");
        target_->streamsOn_.clear();
        target_->endQueuedReads(IOReturnCode::aborted);
        if (tookDriver_) target_->attachDriver();
    }

private:
    std::optional<USBError> unusable() const
    {
        if (target_->gone_) return USBError::of(IOReturnCode::noDevice);
        if (!*open_) return USBError::of(IOReturnCode::noDevice, "the interface was released");
        return std::nullopt;
    }

    std::shared_ptr<SimulatedUSBTarget> target_;
    std::shared_ptr<bool> open_; // shared with the pipes, which stop working with it
    bool tookDriver_;
};

class SimulatedUSBDevice final : public USBDevice {
public:
    SimulatedUSBDevice(std::shared_ptr<SimulatedUSBTarget> target, USBHost::OpenOptions options)
        : target_(std::move(target)), options_(std::move(options))
    {
    }
    ~SimulatedUSBDevice() override { destroy(); }
    SimulatedUSBDevice(const SimulatedUSBDevice&) = delete;
    SimulatedUSBDevice& operator=(const SimulatedUSBDevice&) = delete;

    std::int64_t locationID() const override { return target_->description_.locationID; }

    std::optional<std::vector<std::uint8_t>> configurationDescriptor() const override
    {
        std::lock_guard lock(target_->mutex_);
        if (target_->gone_ || !target_->description_.reportsConfiguration) return std::nullopt;
        return target_->configurationBytes();
    }

    Support::Result<void, USBError> configure(std::uint8_t value) override
    {
        std::lock_guard lock(target_->mutex_);
        if (target_->gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
        target_->record(fmt::format("configure {}", value));
        target_->configured_ = true;
        target_->pollsUntilInterface_ = target_->description_.interfaceAppearsAfterPolls;
        return {};
    }

    std::vector<USBInterfaceNub> interfaceNubs() const override
    {
        std::lock_guard lock(target_->mutex_);
        std::vector<USBInterfaceNub> nubs;
        if (target_->gone_ || !target_->configured_) return nubs;
        if (target_->pollsUntilInterface_ > 0) {
            --target_->pollsUntilInterface_;
            return nubs;
        }
        for (int i = 0; i < target_->description_.massStorageNubs; ++i) {
            nubs.push_back(USBInterfaceNub{0x1000u + static_cast<std::uint64_t>(i), target_->description_.interfaceNumber, 8});
        }
        return nubs;
    }

    Support::Result<std::shared_ptr<USBInterface>, USBError> openInterface(const USBInterfaceNub& nub,
                                                                           InterfaceOpening opening) override
    {
        std::lock_guard lock(target_->mutex_);
        auto& target = *target_;
        if (target.gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
        if (target.claimed_) return Support::failure(USBError::of(IOReturnCode::exclusiveAccess));
        const auto& description = target.description_;
        const bool seize = opening == InterfaceOpening::seize;
        if (!seize && target.openFailuresUsed_ < description.interfaceOpenFailures.size()) {
            const auto code = description.interfaceOpenFailures[target.openFailuresUsed_++];
            target.record(fmt::format("open {:X} refused", nub.registryID));
            return Support::failure(USBError::of(code));
        }
        if (seize && description.seizeFailure) {
            target.record(fmt::format("seize {:X} refused", nub.registryID));
            return Support::failure(USBError::of(*description.seizeFailure));
        }
        bool tookDriver = false;
        if (target.driverAttached_) {
            if (!options_.capture && !seize) {
                return Support::failure(USBError::of(
                    IOReturnCode::exclusiveAccess, fmt::format("a kernel driver holds interface {}", nub.interfaceNumber)));
            }
            if (options_.detachCheck) {
                if (auto refusal = options_.detachCheck(nub.interfaceNumber)) {
                    target.record("detach refused");
                    return Support::failure(USBError::of(IOReturnCode::notPermitted, std::move(*refusal)));
                }
            }
            target.detachDriver();
            tookDriver = true;
        }
        target.claimed_ = true;
        target.record(fmt::format("{} {:X}", seize ? "seize" : "open", nub.registryID));
        auto interface = std::make_shared<SimulatedUSBInterface>(target_, tookDriver);
        interfaces_.push_back(interface);
        return std::shared_ptr<USBInterface>(interface);
    }

    Support::Result<void, USBError> reset() override
    {
        std::lock_guard lock(target_->mutex_);
        if (target_->gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
        if (const auto failure = target_->description_.portResetFailure) {
            target_->record("port reset refused");
            return Support::failure(USBError::of(*failure));
        }
        target_->portReset();
        return {};
    }

    bool connected() const override
    {
        std::lock_guard lock(target_->mutex_);
        return !target_->gone_;
    }

    void destroy() override
    {
        std::vector<std::weak_ptr<SimulatedUSBInterface>> interfaces;
        {
            std::lock_guard lock(target_->mutex_);
            if (destroyed_) return;
            destroyed_ = true;
            interfaces.swap(interfaces_);
            target_->record("close");
        }
        for (auto& weak : interfaces) {
            if (auto interface = weak.lock()) interface->destroy();
        }
    }

private:
    std::shared_ptr<SimulatedUSBTarget> target_;
    USBHost::OpenOptions options_;
    std::vector<std::weak_ptr<SimulatedUSBInterface>> interfaces_;
    bool destroyed_ = false;
};

// ---------------------------------------------------------------------------
// The target.

SimulatedUSBTarget::SimulatedUSBTarget(Description description, std::unique_ptr<SimulatedSATADrive> drive,
                                       Support::Clock& clock)
    : description_(std::move(description)), drive_(std::move(drive)), clock_(clock)
{
    if (auto parsed = USBConfigurationDescriptor::parse(configurationBytes()); parsed.ok()) {
        configuration_ = std::move(parsed).value();
    }
    configured_ = description_.configured;
    alternate_ = description_.currentSetting;
    kernelDriver_ = description_.kernelDriver;
    driverAttached_ = !kernelDriver_.empty();
}

// The jobs of the completion thread. The thread holds them too, so it never
// touches the target itself and can outlive it by the end of its loop.
struct SimulatedUSBTarget::Completions {
    std::mutex mutex;
    std::condition_variable changed;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> jobs;
    bool stopping = false;
    bool running = false; // a job runs now

    static void run(const std::shared_ptr<Completions>& self)
    {
        std::unique_lock lock(self->mutex);
        while (!self->stopping) {
            if (self->jobs.empty()) {
                self->changed.wait(lock);
                continue;
            }
            const auto due = self->jobs.begin()->first;
            if (std::chrono::steady_clock::now() < due) {
                self->changed.wait_until(lock, due);
                continue;
            }
            auto job = std::move(self->jobs.begin()->second);
            self->jobs.erase(self->jobs.begin());
            self->running = true;
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            self->running = false;
        }
    }
};

SimulatedUSBTarget::~SimulatedUSBTarget()
{
    if (!completions_) return;
    {
        std::lock_guard lock(completions_->mutex);
        completions_->stopping = true;
    }
    completions_->changed.notify_all();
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
    return std::shared_ptr<USBDevice>(std::make_shared<SimulatedUSBDevice>(shared_from_this(), options));
}

USBDeviceFacts SimulatedUSBTarget::facts() const
{
    std::lock_guard lock(mutex_);
    USBDeviceFacts facts;
    facts.locationID = description_.locationID;
    facts.vendorID = description_.vendorID;
    facts.productID = description_.productID;
    if (description_.reportsConfiguration) facts.configuration = configurationBytes();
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
    if (events_.size() >= keptEvents) events_.erase(events_.begin(), events_.begin() + keptEvents / 2);
    events_.push_back(std::move(event));
}

std::optional<SimulatedUSBTarget::Fault> SimulatedUSBTarget::faultFor(std::span<const std::uint8_t> block)
{
    for (std::size_t i = 0; i < description_.faults.size(); ++i) {
        const auto& fault = description_.faults[i];
        if (fault.command && *fault.command != commands_) continue;
        if (fault.operation && (block.empty() || block[0] != *fault.operation)) continue;
        auto& hits = faultHits_[i];
        if (fault.times != 0 && hits >= fault.times) continue;
        ++hits;
        return fault;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> SimulatedUSBTarget::builtConfiguration() const
{
    std::vector<std::uint8_t> bytes{9, 0x02, 0, 0, 1, 1, 0, 0x80, 50};
    for (std::size_t alternate = 0; alternate < description_.settings.size(); ++alternate) {
        const bool uas = description_.settings[alternate] == Setting::uas;
        bytes.insert(bytes.end(), {9, 0x04, description_.interfaceNumber, static_cast<std::uint8_t>(alternate),
                                   static_cast<std::uint8_t>(uas ? 4 : 2), 0x08, 0x06,
                                   static_cast<std::uint8_t>(uas ? 0x62 : 0x50), 0});
        const bool superSpeed = description_.superSpeed;
        if (uas) {
            appendEndpoint(bytes, 0x01, superSpeed, false, commandPipeID);
            appendEndpoint(bytes, 0x82, superSpeed, true, statusPipeID);
            appendEndpoint(bytes, 0x83, superSpeed, true, dataInPipeID);
            appendEndpoint(bytes, 0x04, superSpeed, true, dataOutPipeID);
        } else {
            appendEndpoint(bytes, 0x81, superSpeed, false, std::nullopt);
            appendEndpoint(bytes, 0x02, superSpeed, false, std::nullopt);
        }
    }
    bytes[2] = static_cast<std::uint8_t>(bytes.size() & 0xFF);
    bytes[3] = static_cast<std::uint8_t>(bytes.size() >> 8);
    return bytes;
}

std::vector<std::uint8_t> SimulatedUSBTarget::configurationBytes() const
{
    return description_.configurationDescriptor ? *description_.configurationDescriptor : builtConfiguration();
}

const USBInterfaceDescriptor* SimulatedUSBTarget::setting(std::uint8_t alternate) const
{
    return configuration_ ? configuration_->find(description_.interfaceNumber, alternate) : nullptr;
}

std::optional<SimulatedUSBTarget::Setting> SimulatedUSBTarget::settingKind(std::uint8_t alternate) const
{
    const auto* found = setting(alternate);
    if (!found) return std::nullopt;
    if (found->protocol == 0x62) return Setting::uas;
    if (found->protocol == 0x50) return Setting::bulkOnly;
    return std::nullopt;
}

void SimulatedUSBTarget::spend(double seconds)
{
    if (!(seconds > 0)) return;
    clock_.sleepFor(Support::Duration(static_cast<std::int64_t>(std::min(seconds, 3600.0) * 1e9)));
}

void SimulatedUSBTarget::vanish()
{
    gone_ = true;
    record("gone");
    endQueuedReads(IOReturnCode::noDevice);
}

void SimulatedUSBTarget::endQueuedReads(IOReturn code)
{
    for (auto& [pipeID, queue] : streams_) {
        for (auto& read : queue.reads) {
            schedule(0, [completion = std::move(read.completion), code] {
                if (completion) completion(code, 0);
            });
        }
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
    driverAttached_ = false;
    record("detach " + kernelDriver_);
    if (driverListener_) driverListener_(false);
}

void SimulatedUSBTarget::attachDriver()
{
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
    if (gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
    if (outHalted_) return Support::failure(USBError::of(USBReturnCode::pipeStalled));
    if (wantsResetRecovery_) {
        // Until the host has done the reset recovery, every CBW is refused.
        record("CBW refused: reset recovery due");
        inHalted_ = outHalted_ = true;
        return Support::failure(USBError::of(USBReturnCode::pipeStalled));
    }
    const bool wellFormed = bytes.size() == cbwBytes && readLittle32(bytes, 0) == cbwSignature &&
                            (bytes[12] & 0x7F) == 0 && bytes[13] == 0 && bytes[14] >= 1 && bytes[14] <= 16;
    const std::uint32_t dataLength = wellFormed ? readLittle32(bytes, 8) : 0;
    const bool dataIn = wellFormed && (bytes[12] & 0x80) != 0;
    if (!wellFormed || (dataLength > 0 && !dataIn)) {
        // Not a CBW this bridge takes: stall both pipes until the reset recovery.
        record(fmt::format("invalid CBW of {} bytes", bytes.size()));
        wantsResetRecovery_ = true;
        inHalted_ = outHalted_ = true;
        return bytes.size();
    }
    const std::uint32_t tag = readLittle32(bytes, 4);
    const auto block = bytes.subspan(15, bytes[14]);
    ++commands_;
    record(fmt::format("CBW {:08X} {} {} {:02X}", tag, dataLength, dataLength > 0 ? "in" : "none", block[0]));

    pendingData_ = {};
    pendingOwned_.clear();
    pendingStatus_.clear();
    dataStalls_ = statusStallPending_ = hangs_ = resetRecoveryAfterStatus_ = false;
    current_ = faultFor(block);
    const auto is = [this](Fault::Kind kind) { return current_ && current_->kind == kind; };
    if (is(Fault::Kind::vanish) && current_->phase == Fault::Phase::command) {
        vanish();
        return Support::failure(USBError::of(IOReturnCode::noDevice));
    }
    if (is(Fault::Kind::commandStall)) {
        outHalted_ = true;
        wantsResetRecovery_ = true;
        return Support::failure(USBError::of(USBReturnCode::pipeStalled));
    }
    if (is(Fault::Kind::commandTimeout)) {
        spend(timeoutSeconds);
        wantsResetRecovery_ = true;
        return Support::failure(USBError::of(IOReturnCode::timeout));
    }

    auto answer = drive_->execute(block, dataLength, timeoutSeconds);
    phase_ = dataLength > 0 ? BulkPhase::data : BulkPhase::status;
    if (!answer.answered) {
        hangs_ = true;
        return bytes.size();
    }
    // The data stay where the drive put them (a read's in its own memory,
    // valid until its next command, which comes only after this one's status).
    std::span<const std::uint8_t> data;
    if (answer.status == SimulatedSATADrive::good) {
        if (answer.readData.empty()) {
            pendingOwned_ = std::move(answer.data);
            data = pendingOwned_;
        } else {
            data = answer.readData;
        }
        data = data.first(std::min<std::size_t>(data.size(), dataLength));
    } else if (dataLength > 0) {
        dataStalls_ = true; // a failed command's data phase ends in a STALL
    }
    std::uint8_t status = answer.status == SimulatedSATADrive::good ? 0 : 1;
    if (is(Fault::Kind::shortData)) data = data.first(std::min(data.size(), current_->bytes.value_or(data.size() / 2)));
    if (is(Fault::Kind::dataStall)) dataStalls_ = true;
    if (is(Fault::Kind::dataStall) || is(Fault::Kind::dataTimeout)) status = current_->status.value_or(0);
    if (is(Fault::Kind::checkCondition)) status = 1;
    if (is(Fault::Kind::phaseError)) status = 2;
    const bool dataGoes = !dataStalls_ && !is(Fault::Kind::dataTimeout);
    const auto sent = dataGoes ? static_cast<std::uint32_t>(data.size()) : 0u;
    pendingData_ = data;

    auto csw = statusWrapper(tag, dataLength - sent, status);
    const auto honest = csw;
    if (is(Fault::Kind::staleStatus) && !previousStatus_.empty()) pendingStatus_.push_back(previousStatus_);
    if (is(Fault::Kind::wrongTag)) putLittle32(csw, 4, tag ^ 0x0000FFFFu);
    if (is(Fault::Kind::badSignature)) csw[3] = 'X';
    if (is(Fault::Kind::shortStatus)) csw.resize(std::min<std::size_t>(csw.size(), current_->bytes.value_or(12)));
    if (is(Fault::Kind::statusStall)) statusStallPending_ = true;
    if (is(Fault::Kind::phaseError)) resetRecoveryAfterStatus_ = true;
    if (!is(Fault::Kind::statusTimeout)) pendingStatus_.push_back(std::move(csw));
    previousStatus_ = honest;
    return bytes.size();
}

Support::Result<std::size_t, USBError> SimulatedUSBTarget::bulkIn(std::span<std::uint8_t> into, double timeoutSeconds)
{
    if (gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
    if (inHalted_) return Support::failure(USBError::of(USBReturnCode::pipeStalled));
    const auto is = [this](Fault::Kind kind) { return current_ && current_->kind == kind; };
    const auto phase = current_ ? current_->phase : Fault::Phase::data;
    if (phase_ == BulkPhase::data) {
        if (is(Fault::Kind::vanish) && phase == Fault::Phase::data) {
            vanish();
            return Support::failure(USBError::of(IOReturnCode::noDevice));
        }
        if (hangs_) {
            spend(timeoutSeconds);
            return Support::failure(USBError::of(IOReturnCode::timeout));
        }
        phase_ = BulkPhase::status;
        if (is(Fault::Kind::dataTimeout)) {
            spend(timeoutSeconds);
            return Support::failure(USBError::of(IOReturnCode::timeout));
        }
        if (dataStalls_) {
            inHalted_ = true;
            return Support::failure(USBError::of(USBReturnCode::pipeStalled));
        }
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
            statusStallPending_ = false;
            inHalted_ = true;
            return Support::failure(USBError::of(USBReturnCode::pipeStalled));
        }
        if (hangs_ || pendingStatus_.empty()) {
            spend(timeoutSeconds);
            return Support::failure(USBError::of(IOReturnCode::timeout));
        }
        const auto block = std::move(pendingStatus_.front());
        pendingStatus_.pop_front();
        const auto count = std::min(block.size(), into.size());
        std::copy_n(block.begin(), count, into.begin());
        if (pendingStatus_.empty()) {
            phase_ = BulkPhase::idle;
            if (resetRecoveryAfterStatus_) wantsResetRecovery_ = true;
        }
        return count;
    }
    spend(timeoutSeconds);
    return Support::failure(USBError::of(IOReturnCode::timeout));
}

Support::Result<std::size_t, USBError> SimulatedUSBTarget::controlRequest(const USBSetupPacket& setup,
                                                                         std::span<std::uint8_t> data)
{
    if (gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
    if (setup.requestType == 0x21 && setup.request == 0xFF) {
        record("reset");
        if (description_.resetFailure) return Support::failure(USBError::of(*description_.resetFailure));
        phase_ = BulkPhase::idle;
        pendingData_ = {};
        pendingOwned_.clear();
        pendingStatus_.clear();
        wantsResetRecovery_ = resetRecoveryAfterStatus_ = hangs_ = statusStallPending_ = false;
        current_.reset();
        return std::size_t{0};
    }
    if (setup.requestType == 0xA1 && setup.request == 0xFE) {
        record("get max LUN");
        if (description_.maxLUNFailure) return Support::failure(USBError::of(*description_.maxLUNFailure));
        if (!description_.maxLUN || data.empty()) return std::size_t{0};
        data[0] = *description_.maxLUN;
        return std::size_t{1};
    }
    record(fmt::format("request {:02X} {:02X} refused", setup.requestType, setup.request));
    return Support::failure(USBError::of(USBReturnCode::pipeStalled));
}

// ---------------------------------------------------------------------------
// USB Attached SCSI.

Support::Result<std::size_t, USBError> SimulatedUSBTarget::commandIU(std::span<const std::uint8_t> bytes,
                                                                    double timeoutSeconds)
{
    if (gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
    if (bytes.size() < commandIUBytes || bytes[0] != 0x01 || (bytes[6] >> 2) != 0) {
        record(fmt::format("invalid IU of {} bytes", bytes.size()));
        const std::uint8_t tagHigh = bytes.size() > 3 ? bytes[2] : 0, tagLow = bytes.size() > 3 ? bytes[3] : 0;
        respond(statusPipeID, Response{0, {0x04, 0, tagHigh, tagLow, 0, 0, 0, 0x02}}); // INVALID INFORMATION UNIT
        return bytes.size();
    }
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
    if (is(Fault::Kind::commandStall)) return Support::failure(USBError::of(USBReturnCode::pipeStalled));
    if (is(Fault::Kind::commandTimeout)) {
        spend(timeoutSeconds);
        return Support::failure(USBError::of(IOReturnCode::timeout));
    }

    auto& dataReads = streams_[dataInPipeID].reads;
    const std::size_t allocation = dataReads.empty() ? 0 : dataReads.front().length;
    const auto length = SimulatedSATADrive::commandLength(block[0]);
    auto answer = drive_->execute(block.first(length == 0 ? block.size() : length), allocation, timeoutSeconds);
    if (!answer.answered) return bytes.size(); // neither data nor status ever comes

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
        if (is(Fault::Kind::shortData)) {
            const auto kept = std::min(size, fault->bytes.value_or(size / 2));
            if (response.lent.empty()) response.bytes.resize(kept);
            else response.lent = response.lent.first(kept);
        }
        if (is(Fault::Kind::dataStall)) {
            respond(dataInPipeID, Response{USBReturnCode::pipeStalled, {}});
        } else if (is(Fault::Kind::dataTimeout)) {
            if (!dataReads.empty()) dataReads.front().returnsOnAbort = abortReturns;
        } else {
            respond(dataInPipeID, std::move(response));
        }
    }

    std::uint8_t status = answer.status;
    if (is(Fault::Kind::checkCondition)) status = fault->status.value_or(SimulatedSATADrive::checkCondition);
    if ((is(Fault::Kind::dataStall) || is(Fault::Kind::dataTimeout)) && fault->status) status = *fault->status;
    std::vector<std::uint8_t> iu(16, 0);
    iu[0] = 0x03; // Sense IU
    iu[2] = static_cast<std::uint8_t>(tag >> 8);
    iu[3] = static_cast<std::uint8_t>(tag);
    iu[6] = status;
    if (status == SimulatedSATADrive::checkCondition) {
        iu[15] = 18;
        iu.resize(34, 0);
        iu[16] = 0x70;
        iu[18] = 0x05;
        iu[23] = 10;
    }
    if (is(Fault::Kind::responseIU)) iu = {0x04, 0, static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag), 0, 0, 0, 0x05};
    if (is(Fault::Kind::shortStatus)) iu.resize(std::min<std::size_t>(iu.size(), fault->bytes.value_or(4)));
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

Support::Result<void, USBError> SimulatedUSBTarget::enqueue(std::uint8_t pipeID, QueuedRead read)
{
    if (gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
    if (!streamsOn_[pipeID]) return Support::failure(USBError::of(IOReturnCode::notReady, "the pipe's streams are off"));
    read.id = nextReadID_++;
    streams_[pipeID].reads.push_back(std::move(read));
    std::size_t queued = 0;
    for (const auto& [id, queue] : streams_) queued += queue.reads.size();
    mostQueued_ = std::max(mostQueued_, queued);
    match(pipeID);
    return {};
}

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
        schedule(after, [read = std::move(read), response = std::move(response)] {
            // The data land in the buffer as the transfer completes, on this thread.
            const auto count = std::min({read.length, response.bytes.size(), read.buffer->size()});
            std::copy_n(response.bytes.begin(), count, read.buffer->bytes().begin());
            if (read.completion) read.completion(response.code, count);
        });
    }
}

SimulatedUSBTarget::Completions& SimulatedUSBTarget::completions()
{
    if (!completions_) {
        completions_ = std::make_shared<Completions>();
        worker_ = std::thread([completions = completions_] { Completions::run(completions); });
    }
    return *completions_;
}

void SimulatedUSBTarget::schedule(double afterMilliseconds, std::function<void()> job)
{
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
        completions_->jobs.emplace(due, std::move(job));
    }
    completions_->changed.notify_all();
}

} // namespace Platform
