/*
 * Gives a host its device, interface, pipe and stream objects, which keep little state of their
 * own and act on one shared target. A device opens an interface, the interface copies pipes, and a
 * UAS pipe hands out streams on which reads are queued. Calls that touch changing state take the
 * target's mutex first, then check that the device is still there and, for interfaces and pipes,
 * that the interface is still open. That open flag is one shared bool, so releasing the interface
 * disables its pipes at once. Closing the device releases its interfaces, which end queued reads
 * and give a taken kernel driver back.
 */
#include "Platform/usbhost/SimulatedUSBDevice.h"

#include "Platform/usbhost/SimulatedUSBTarget.h"
#include "Platform/usbhost/SimulatedUSBWire.h"

#include <fmt/format.h>

#include <algorithm>

namespace Platform {

using SimulatedUSBWire::commandPipeID;
using SimulatedUSBWire::dataInPipeID;

// A queue of reads on one UAS pipe. It checks just the buffer itself and leaves every other
// decision to the target, which it keeps alive through its shared pointer.
class SimulatedUSBStream final : public USBStream {
public:
    SimulatedUSBStream(std::shared_ptr<SimulatedUSBTarget> target, std::uint8_t pipeID)
        : target_(std::move(target)), pipeID_(pipeID)
    {
    }

    Support::Result<void, USBError> enqueueRead(std::shared_ptr<USBBuffer> buffer, std::size_t length,
                                                Completion completion) override
    {
        // A length equal to the buffer's size is allowed. A refused read is reported through the
        // result alone: its completion is not called.
        if (!buffer || length > buffer->size()) {
            return Support::failure(USBError::of(IOReturnCode::badArgument, "the read is larger than its buffer"));
        }
        std::lock_guard lock(target_->mutex_);
        // The queued read shares ownership of the buffer, so the caller may drop its own reference
        // while the read waits.
        SimulatedUSBTarget::QueuedRead read;
        read.buffer = std::move(buffer);
        read.length = length;
        read.completion = std::move(completion);
        return target_->enqueue(pipeID_, std::move(read));
    }

    // Names the pipe rather than this object, so stream objects made by separate calls for the
    // same pipe act on the same queue.
    Support::Result<void, USBError> abort() override
    {
        std::lock_guard lock(target_->mutex_);
        return target_->abort(pipeID_);
    }

private:
    std::shared_ptr<SimulatedUSBTarget> target_;
    std::uint8_t pipeID_;
};

// One endpoint as seen by the host. Its role and pipe id are fixed when it is copied from the
// interface, so a pipe kept across a change of alternate setting goes on acting in its old role.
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
        // The lock is held for the whole transfer, including a simulated time-out, so other calls
        // that need the target wait until this read ends.
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        // Direct reads exist for Bulk-Only's IN pipe. UAS pipes are refused here, as their reads
        // are queued through a stream.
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
            // The lambda exists to limit the lock's scope: the mutex is free again before the
            // completions below run, on failure as well as on success.
            auto sent = [&]() -> Support::Result<std::size_t, USBError> {
                std::lock_guard lock(target_->mutex_);
                if (auto problem = unusable()) return Support::failure(*problem);
                // Points the target at a local list, where schedule() puts jobs due now. It must
                // be null again before the lock goes, or a later schedule() would write to a
                // vector that no longer exists.
                target_->atOnce_ = &atOnce;
                auto answer = target_->commandIU(bytes, timeoutSeconds);
                target_->atOnce_ = nullptr;
                return answer;
            }();
            // Completions run in the order they were scheduled and before write() returns, so a
            // caller can see a read end before it learns the result of its own send.
            for (auto& completion : atOnce) completion();
            return sent;
        }
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        if (role_ == Role::bulkOut) return target_->bulkOut(bytes, timeoutSeconds);
        // Reached by a bulk IN pipe and by the UAS pipes other than the command pipe.
        return Support::failure(USBError::of(IOReturnCode::unsupported, "this bridge takes no data from the host"));
    }

    // Lifts just the halt of this endpoint, not a reset recovery that is due. After an invalid CBW
    // both pipes are halted; clearing OUT and sending again finds wantsResetRecovery_ still set,
    // and both pipes halt once more until the class reset. On a UAS pipe the call leaves nothing
    // but its event.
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
        // Streams need a SuperSpeed device and a UAS pipe other than the command pipe. A Bulk-Only
        // pipe fails the first test whatever its id.
        if (role_ != Role::uas || pipeID_ == commandPipeID || !description.superSpeed) {
            return Support::failure(USBError::of(IOReturnCode::unsupported, "the endpoint has no streams"));
        }
        // A description can make a capable endpoint refuse. This comes after the capability test,
        // so an endpoint without streams reports unsupported and not the configured code.
        if (description.streamsFailure) return Support::failure(USBError::of(*description.streamsFailure));
        target_->streamsOn_[pipeID_] = true;
        target_->record(fmt::format("streams on {:02X}", address_));
        return {};
    }

    Support::Result<void, USBError> disableStreams() override
    {
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        // Selecting a setting and resetting the port both clear this table, so streams enabled
        // before either count as off here.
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
        // Stream 1 is the single one on offer, and it must have been enabled first. Stream 0 and
        // stream 2 both fail as bad arguments.
        if (streamID != 1 || !target_->streamsOn_[pipeID_]) {
            return Support::failure(USBError::of(IOReturnCode::badArgument, fmt::format("no stream {}", streamID)));
        }
        return std::shared_ptr<USBStream>(std::make_shared<SimulatedUSBStream>(target_, pipeID_));
    }

    // Lends the drive's own memory so that data can arrive without a copy: bulkIn() skips copying
    // when the host reads into the place where the data already lie. An empty span means there is
    // nothing to lend, and the host must bring its own buffer.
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
        // A vanished device is reported ahead of a released interface. Both give noDevice, and the
        // released interface adds a text to tell them apart.
        if (target_->gone_) return USBError::of(IOReturnCode::noDevice);
        if (!*interfaceOpen_) return USBError::of(IOReturnCode::noDevice, "the interface was released");
        return std::nullopt;
    }

    std::shared_ptr<SimulatedUSBTarget> target_;
    // The same bool as in the interface, read and written under the target's lock.
    std::shared_ptr<bool> interfaceOpen_;
    std::uint8_t address_;
    std::uint16_t maxPacketSize_;
    Role role_;
    std::uint8_t pipeID_;
};

// The single claim on the target's interface. While it is open the target counts as claimed and
// refuses another opening; destroy() ends that claim once, whether called by the owner, the device
// or the destructor.
class SimulatedUSBInterface final : public USBInterface {
public:
    // tookDriver records that this opening detached the kernel driver, and so that this interface
    // has to give it back.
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
        // Follows the setting selected now, so the bytes change after selectAlternateSetting().
        // They are empty when the parsed configuration lacks that setting or could not be parsed.
        if (const auto* setting = target_->setting(target_->alternate_)) return interfaceDescriptorBytes(*setting);
        return {};
    }

    Support::Result<void, USBError> selectAlternateSetting(std::uint8_t alternate) override
    {
        std::lock_guard lock(target_->mutex_);
        if (auto problem = unusable()) return Support::failure(*problem);
        const auto& failures = target_->description_.selectFailures;
        // Configured refusals come before the check that the setting exists, so an alternate
        // listed here gives its configured code even if no descriptor has it. A refusal leaves the
        // old setting in force.
        if (const auto found = failures.find(alternate); found != failures.end()) {
            target_->record(fmt::format("select {} refused", alternate));
            return Support::failure(USBError::of(found->second));
        }
        if (!target_->setting(alternate)) {
            return Support::failure(USBError::of(IOReturnCode::badArgument, fmt::format("no alternate setting {}", alternate)));
        }
        // A new setting starts with its streams off and with no Bulk-Only command in progress, so
        // nothing begun under the old setting is answered under the new one.
        target_->alternate_ = alternate;
        target_->streamsOn_.clear();
        target_->phase_ = SimulatedUSBTarget::BulkPhase::idle;
        target_->record(fmt::format("select {}", alternate));
        return {};
    }

    // Looks the address up in the current alternate setting, so select the setting before copying
    // its pipes. Each call makes a new pipe object, and all of them share this interface's open
    // flag.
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
                // The direction decides the role for Bulk-Only: 0x81 becomes bulkIn and 0x02
                // becomes bulkOut. In a UAS setting the role is replaced and the pipe id from the
                // descriptor tells the endpoints apart.
                auto role = endpoint.isIn() ? SimulatedUSBPipe::Role::bulkIn : SimulatedUSBPipe::Role::bulkOut;
                std::uint8_t pipeID = 0;
                if (kind == SimulatedUSBTarget::Setting::uas) {
                    role = SimulatedUSBPipe::Role::uas;
                    // With several ids on one endpoint the last counts. An endpoint without an id
                    // gets 0.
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
        // The target gets exactly setup.length bytes: a span of 64 with a length of 1 is cut to 1,
        // and a span shorter than the length is refused before any request is recorded. The
        // time-out argument goes unused.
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
        // Counts the requests for transfer memory that were granted; a configured failure returns
        // before this.
        ++target_->buffersMade_;
        return ordinaryUSBBuffer(capacity);
    }

    // Safe to repeat, since the second call finds the flag down and returns.
    void destroy() override
    {
        std::lock_guard lock(target_->mutex_);
        if (!*open_) return;
        *open_ = false;
        // From here another openInterface() can succeed.
        target_->claimed_ = false;
        target_->record("release");
        target_->streamsOn_.clear();
        // Queued reads end as aborted through scheduled jobs, so their completions do not run
        // inside this call with the lock held.
        target_->endQueuedReads(IOReturnCode::aborted);
        // An interface that found no driver attached leaves the driver state alone. A target that
        // is gone ignores the call.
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

// An opened device. It holds weak references to the interfaces it opened, so they live as long as
// their users want, yet closing the device still releases those that remain.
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
        // A description can hide the configuration from the host even though the target goes on
        // using it for its own lookups.
        if (target_->gone_ || !target_->description_.reportsConfiguration) return std::nullopt;
        return target_->configurationBytes();
    }

    Support::Result<void, USBError> configure(std::uint8_t value) override
    {
        std::lock_guard lock(target_->mutex_);
        if (target_->gone_) return Support::failure(USBError::of(IOReturnCode::noDevice));
        // The value is recorded but selects nothing. Each call restarts the count of polls before
        // the interfaces appear.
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
        // Listing the interfaces is itself what makes time pass: each call uses up one poll. With
        // interfaceAppearsAfterPolls at 2, the first two calls return nothing and the third lists
        // the interfaces.
        if (target_->pollsUntilInterface_ > 0) {
            --target_->pollsUntilInterface_;
            return nubs;
        }
        for (int i = 0; i < target_->description_.massStorageNubs; ++i) {
            // With massStorageNubs at 2 the registry ids are 0x1000 and 0x1001, both with the same
            // interface number and class 8, mass storage.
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
        // An interface already open through this target blocks a seizure too: seizing overcomes
        // the kernel driver, not another claim.
        if (target.claimed_) return Support::failure(USBError::of(IOReturnCode::exclusiveAccess));
        const auto& description = target.description_;
        const bool seize = opening == InterfaceOpening::seize;
        // Each ordinary opening uses up one listed failure, so with two codes the first two
        // attempts fail and the third goes on. The count lives in the target and therefore carries
        // over to a device opened later. Seizing skips the list.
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
            // An attached driver gives way to the capture option or to a seizure; otherwise the
            // opening fails and the driver stays.
            if (!options_.capture && !seize) {
                return Support::failure(USBError::of(
                    IOReturnCode::exclusiveAccess, fmt::format("a kernel driver holds interface {}", nub.interfaceNumber)));
            }
            // The check runs before the driver is touched, with the target's lock held. A returned
            // text is a refusal and becomes the error's message.
            if (options_.detachCheck) {
                if (auto refusal = options_.detachCheck(nub.interfaceNumber)) {
                    target.record("detach refused");
                    return Support::failure(USBError::of(IOReturnCode::notPermitted, std::move(*refusal)));
                }
            }
            target.detachDriver();
            tookDriver = true;
        }
        // Set after the last possible refusal, so a failed attempt does not leave the interface
        // claimed.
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
        // A refused reset leaves commands, streams and halts as they were.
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

    // Only the flag: the transfer waiting now holds the target's lock and
    // lets go within one slice of its wait.
    void abandonTransfers() override { target_->waits_->interrupt(); }

    // Runs once; the event list shows "close" before the "release" of each interface still open.
    void destroy() override
    {
        std::vector<std::weak_ptr<SimulatedUSBInterface>> interfaces;
        {
            std::lock_guard lock(target_->mutex_);
            if (destroyed_) return;
            destroyed_ = true;
            // The list is taken out under the lock and walked after it is freed, because each
            // interface's destroy() takes that same lock itself.
            interfaces.swap(interfaces_);
            target_->record("close");
        }
        for (auto& weak : interfaces) {
            // Interfaces whose last owner has let go have already released themselves in their
            // destructor and are skipped.
            if (auto interface = weak.lock()) interface->destroy();
        }
    }

private:
    std::shared_ptr<SimulatedUSBTarget> target_;
    USBHost::OpenOptions options_;
    std::vector<std::weak_ptr<SimulatedUSBInterface>> interfaces_;
    bool destroyed_ = false;
};

std::shared_ptr<USBDevice> makeSimulatedUSBDevice(std::shared_ptr<SimulatedUSBTarget> target, USBHost::OpenOptions options)
{
    return std::make_shared<SimulatedUSBDevice>(std::move(target), std::move(options));
}

} // namespace Platform
