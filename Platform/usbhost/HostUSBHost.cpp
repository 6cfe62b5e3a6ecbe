/*
 * Lists, describes and opens USB devices through libusb, sysfs and the usbfs nodes. open returns a
 * HostDevice, which hands out interfaces, which hand out pipes, which hand out streams; they share
 * one HostDeviceHandle, so the node stays open until the last holder is gone. Pipe reads, writes
 * and control requests block in HostDeviceHandle::transfer, while stream reads are queued and
 * report through a completion on the event thread. Destroying a HostDevice drops its own reference
 * and gives back the claims of the interfaces still alive. Listing and describing need no opened
 * device.
 */
#include "Platform/usbhost/HostUSBHost.h"

#include "Platform/devicetree/SysfsValues.h"
#include "Platform/usbhost/HostDeviceHandle.h"
#include "Platform/usbhost/HostUSBLocations.h"
#include "Platform/usbhost/InterfaceClaim.h"
#include "Platform/usbhost/KernelDriverReturn.h"
#include "Platform/usbhost/LibusbCalls.h"
#include "Platform/usbhost/LibusbError.h"
#include "Platform/usbhost/USBDescriptors.h"

#include <libusb-1.0/libusb.h>
#include <linux/usbdevice_fs.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace Platform {

namespace {

// libusb counts time-outs in milliseconds, and 0 would mean none at all.
unsigned int timeoutMilliseconds(double seconds)
{
    // The comparison is negated so that NaN, like zero, negative and tiny values, ends as 1 ms.
    // Larger values are rounded up: 0.0015 s becomes 2 ms, not 1.
    if (!(seconds > 0.001)) return 1;
    const double milliseconds = std::ceil(seconds * 1000.0);
    // Clamped before the cast, because converting a double outside the target's range is
    // undefined. Infinity ends here too.
    if (milliseconds >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<unsigned int>(milliseconds);
}

// libusb takes lengths as int, so a larger size is cut to INT_MAX instead of turning negative. The
// byte count of the finished transfer tells the caller how much really moved.
int transferLength(std::size_t bytes)
{
    return static_cast<int>(std::min<std::size_t>(bytes, INT_MAX));
}

// Memory the kernel maps for the device's transfers (usbfs zero-copy).
class DeviceMemoryBuffer final : public USBBuffer {
public:
    DeviceMemoryBuffer(std::shared_ptr<HostDeviceHandle> device, unsigned char* memory, std::size_t size)
        : device_(std::move(device)), memory_(memory), size_(size)
    {
    }
    // libusb needs the open handle to release this memory. device_ is still held while this body
    // runs, so the handle cannot be closed first.
    ~DeviceMemoryBuffer() override { libusb_dev_mem_free(device_->handle, memory_, size_); }
    DeviceMemoryBuffer(const DeviceMemoryBuffer&) = delete;
    DeviceMemoryBuffer& operator=(const DeviceMemoryBuffer&) = delete;

    std::span<std::uint8_t> bytes() override { return {memory_, size_}; }

private:
    std::shared_ptr<HostDeviceHandle> device_;
    unsigned char* memory_;
    std::size_t size_;
};

// The queued reads of one stream, shared with their transfers.
struct StreamReads {
    // Guards the set and is also held across submit and insert, so a completion cannot look for
    // its read before it has been entered.
    std::mutex mutex;
    // The pointers in here are not yet freed: a completion erases its transfer under the mutex
    // before freeing it, which is what lets abort walk the set.
    std::set<libusb_transfer*> queued;
};

// What a queued read keeps alive until its completion has run.
struct QueuedRead {
    std::shared_ptr<HostDeviceHandle> device;
    // Shared rather than pointing at the stream, because the completion still needs the set when
    // the HostStream is already gone.
    std::shared_ptr<StreamReads> reads;
    // The transfer writes straight into this memory, so it has to outlive the read even if the
    // caller lets go of the buffer.
    std::shared_ptr<USBBuffer> buffer;
    USBStream::Completion completion;
};

// Releases a submitted read, however it ended. The transfer leaves the set first, and the
// completion then runs without the mutex, so it may queue the next read on the same stream without
// a deadlock. The completion runs on the event thread, so while it is busy no other transfer of
// this context can finish there.
void LIBUSB_CALL streamReadEnded(libusb_transfer* transfer)
{
    auto* read = static_cast<QueuedRead*>(transfer->user_data);
    {
        std::lock_guard lock(read->reads->mutex);
        read->reads->queued.erase(transfer);
    }
    const auto code = transferStatusCode(transfer->status);
    // Passed on with failures as well, because a cancelled or timed-out transfer may already have
    // moved some bytes.
    const auto bytes = static_cast<std::size_t>(std::max(transfer->actual_length, 0));
    if (read->completion) read->completion(code, bytes);
    delete read;
    libusb_free_transfer(transfer);
}

// Reads on one stream of a bulk endpoint. They are queued without waiting and several may be
// outstanding; the object may go away before they end, since each QueuedRead holds what its
// completion needs.
class HostStream final : public USBStream {
public:
    HostStream(std::shared_ptr<HostDeviceHandle> device, std::uint8_t address, std::uint32_t streamID)
        : device_(std::move(device)), address_(address), streamID_(streamID), reads_(std::make_shared<StreamReads>())
    {
    }

    Support::Result<void, USBError> enqueueRead(std::shared_ptr<USBBuffer> buffer, std::size_t length,
                                                Completion completion) override
    {
        // The length may be smaller than the buffer: with 4096 bytes of memory a read of 512 fills
        // only the front, while 4097 is refused.
        if (!buffer || length > buffer->size()) {
            return Support::failure(USBError::of(IOReturnCode::badArgument, "the read is larger than its buffer"));
        }
        libusb_transfer* transfer = libusb_alloc_transfer(0);
        if (!transfer) return Support::failure(USBError::of(IOReturnCode::noMemory));
        // After a successful submit this belongs to the transfer and streamReadEnded deletes it.
        // After a failed one no callback comes, so it is deleted below and the returned error is
        // the only report; the completion is not called.
        auto* read = new QueuedRead{device_, reads_, buffer, std::move(completion)};
        // The time-out of 0 means no limit, so a read that gets no data stays queued until it is
        // cancelled or fails.
        libusb_fill_bulk_stream_transfer(transfer, device_->handle, address_, streamID_, buffer->bytes().data(),
                                         transferLength(length), streamReadEnded, read, 0);
        // A read can finish as soon as it is submitted. Holding the lock until the insert makes
        // its callback wait; otherwise the erase would find nothing and the insert would then
        // store a freed transfer.
        std::lock_guard lock(reads_->mutex);
        const int result = libusb_submit_transfer(transfer);
        if (result != LIBUSB_SUCCESS) {
            delete read;
            libusb_free_transfer(transfer);
            return Support::failure(libusbError(result, "queue a stream read"));
        }
        reads_->queued.insert(transfer);
        return {};
    }

    Support::Result<void, USBError> abort() override
    {
        // The lock keeps the transfers from being freed during the loop. Cancelling only requests
        // the end: the completions run later on the event thread, so the reads are not over when
        // this returns.
        std::lock_guard lock(reads_->mutex);
        for (auto* transfer : reads_->queued) {
            const int result = libusb_cancel_transfer(transfer);
            // A read that is finishing right now cannot be cancelled any more; its completion runs anyway.
            if (result != LIBUSB_SUCCESS && result != LIBUSB_ERROR_NOT_FOUND) {
                return Support::failure(libusbError(result, "abort"));
            }
        }
        return {};
    }

private:
    std::shared_ptr<HostDeviceHandle> device_;
    std::uint8_t address_;
    std::uint32_t streamID_;
    std::shared_ptr<StreamReads> reads_;
};

// Blocking transfers on one bulk endpoint. A pipe keeps the device handle open but not the
// interface claim, so it should be used only while the interface it came from is still held.
class HostPipe final : public USBPipe {
public:
    HostPipe(std::shared_ptr<HostDeviceHandle> device, std::uint8_t address, std::uint16_t maxPacketSize)
        : device_(std::move(device)), address_(address), maxPacketSize_(maxPacketSize)
    {
    }

    std::uint8_t address() const override { return address_; }
    std::uint16_t maxPacketSize() const override { return maxPacketSize_; }

    Support::Result<std::size_t, USBError> read(std::span<std::uint8_t> into, double timeoutSeconds) override
    {
        // Capturing by reference works because transfer calls the lambda before it returns and
        // blocks until the request has ended. The caller's memory must stay valid for that whole
        // time. The two null arguments are filled in by transfer.
        return device_->transfer([&](libusb_transfer* transfer) {
            libusb_fill_bulk_transfer(transfer, device_->handle, address_, into.data(), transferLength(into.size()),
                                      nullptr, nullptr, timeoutMilliseconds(timeoutSeconds));
        });
    }

    Support::Result<std::size_t, USBError> write(std::span<const std::uint8_t> bytes, double timeoutSeconds) override
    {
        // libusb takes a mutable pointer for both directions; an OUT transfer only reads it.
        return device_->transfer([&](libusb_transfer* transfer) {
            libusb_fill_bulk_transfer(transfer, device_->handle, address_, const_cast<std::uint8_t*>(bytes.data()),
                                      transferLength(bytes.size()), nullptr, nullptr, timeoutMilliseconds(timeoutSeconds));
        });
    }

    Support::Result<void, USBError> clearStall() override
    {
        // This request does not go through transfer, so abandonTransfers cannot cancel it.
        // Checking the flag first keeps a device that was given up from holding the caller here.
        if (device_->transfersAbandoned()) return Support::failure(USBError::of(IOReturnCode::aborted));
        const int result = libusb_clear_halt(device_->handle, address_);
        if (result != LIBUSB_SUCCESS) return Support::failure(libusbError(result, {}));
        return {};
    }

    Support::Result<void, USBError> enableStreams() override
    {
        unsigned char endpoint = address_;
        // Asks for one stream on this one endpoint, which gets ID 1. The result is the number of
        // streams allocated, so only a negative value is a failure.
        const int result = libusb_alloc_streams(device_->handle, 1, &endpoint, 1);
        if (result < 0) return Support::failure(libusbError(result, {}));
        // Stream completions are delivered by the event thread; the call does nothing when it is
        // already running.
        device_->context->startEvents();
        return {};
    }

    Support::Result<void, USBError> disableStreams() override
    {
        unsigned char endpoint = address_;
        const int result = libusb_free_streams(device_->handle, &endpoint, 1);
        if (result != LIBUSB_SUCCESS) return Support::failure(libusbError(result, {}));
        return {};
    }

    Support::Result<std::shared_ptr<USBStream>, USBError> stream(std::uint32_t streamID) override
    {
        // USB reserves stream ID 0, so usable IDs start at 1. Creating the object sends nothing to
        // the device; enableStreams has to come before its reads.
        if (streamID == 0) return Support::failure(USBError::of(IOReturnCode::badArgument, "stream 0 is not a stream"));
        return std::shared_ptr<USBStream>(std::make_shared<HostStream>(device_, address_, streamID));
    }

private:
    std::shared_ptr<HostDeviceHandle> device_;
    std::uint8_t address_;
    std::uint16_t maxPacketSize_;
};

// A claimed interface together with the alternate setting in force. The mutex guards the setting
// and the destroyed state. The claim is given back once, by destroy or by the destructor,
// whichever comes first.
class HostInterface final : public USBInterface {
public:
    HostInterface(std::shared_ptr<HostDeviceHandle> device, std::vector<std::uint8_t> configuration, InterfaceClaim claim,
                  std::uint8_t alternate)
        : device_(std::move(device)), claim_(claim), number_(claim.interfaceNumber()), alternate_(alternate)
    {
        // The configuration is parsed once and kept. If the bytes do not parse, construction still
        // succeeds with an empty description, and the interface can be released as usual.
        if (auto parsed = USBConfigurationDescriptor::parse(configuration); parsed.ok()) {
            configuration_ = std::move(parsed).value();
        }
    }
    ~HostInterface() override { destroy(); }
    HostInterface(const HostInterface&) = delete;
    HostInterface& operator=(const HostInterface&) = delete;

    std::vector<std::uint8_t> interfaceDescriptor() const override
    {
        std::lock_guard lock(mutex_);
        const auto* found = currentSetting();
        if (!found) return {};
        return interfaceDescriptorBytes(*found);
    }

    Support::Result<void, USBError> selectAlternateSetting(std::uint8_t alternate) override
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) return Support::failure(USBError::of(IOReturnCode::noDevice, "the interface was released"));
        const int result = libusb_set_interface_alt_setting(device_->handle, number_, alternate);
        if (result != LIBUSB_SUCCESS) return Support::failure(libusbError(result, {}));
        // Changed only after the device accepted the setting, so interfaceDescriptor and copyPipe
        // keep describing the setting that is really in force. Pipes copied earlier are not
        // updated, and their packet size may belong to the old setting.
        alternate_ = alternate;
        return {};
    }

    Support::Result<std::shared_ptr<USBPipe>, USBError> copyPipe(std::uint8_t address) override
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) return Support::failure(USBError::of(IOReturnCode::noDevice, "the interface was released"));
        if (const auto* setting = currentSetting()) {
            for (const auto& endpoint : setting->endpoints) {
                // The whole address is compared, direction bit included: 0x81 and 0x01 share
                // endpoint number 1 but are the IN and the OUT endpoint.
                if (endpoint.address != address) continue;
                return std::shared_ptr<USBPipe>(std::make_shared<HostPipe>(device_, address, endpoint.maxPacketSize));
            }
        }
        return Support::failure(USBError::of(
            IOReturnCode::badArgument, fmt::format("no endpoint {:02X} in alternate setting {}", address, alternate_)));
    }

    Support::Result<std::size_t, USBError> deviceRequest(const USBSetupPacket& setup, std::span<std::uint8_t> data,
                                                         double timeoutSeconds) override
    {
        // A larger span is accepted, but only the first setup.length bytes take part. Checking
        // here keeps both copies below within the caller's memory.
        if (data.size() < setup.length) {
            return Support::failure(USBError::of(IOReturnCode::badArgument, "the request's data does not fit"));
        }
        // The setup packet and the data stage in one buffer, as libusb sends them.
        std::vector<unsigned char> buffer(LIBUSB_CONTROL_SETUP_SIZE + setup.length, 0);
        // The top bit of the request type gives the direction: 0x80 reads from the device, 0x21
        // sends to it.
        const bool toDevice = (setup.requestType & LIBUSB_ENDPOINT_IN) == 0;
        // This has to come before the transfer is filled, because libusb_fill_control_transfer
        // takes the length from the setup packet in the buffer. For 18 data bytes the buffer holds
        // 26: 8 of setup, then the data from byte 8 on.
        libusb_fill_control_setup(buffer.data(), setup.requestType, setup.request, setup.value, setup.index, setup.length);
        if (toDevice && setup.length > 0) std::memcpy(buffer.data() + LIBUSB_CONTROL_SETUP_SIZE, data.data(), setup.length);
        auto moved = device_->transfer([&](libusb_transfer* transfer) {
            libusb_fill_control_transfer(transfer, device_->handle, buffer.data(), nullptr, nullptr,
                                         timeoutMilliseconds(timeoutSeconds));
        });
        if (!moved.ok()) return moved;
        // The count covers the data stage alone, without the setup packet. A device may answer
        // with less than asked: 4 bytes for a request of 18 copies 4 and leaves the rest of the
        // caller's span untouched.
        const auto count = std::min<std::size_t>(*moved, setup.length);
        if (!toDevice && count > 0) std::memcpy(data.data(), buffer.data() + LIBUSB_CONTROL_SETUP_SIZE, count);
        return count;
    }

    Support::Result<std::shared_ptr<USBBuffer>, USBError> ioData(std::size_t capacity) override
    {
        // An empty request gets an ordinary buffer, as there is nothing to map.
        if (capacity == 0) return ordinaryUSBBuffer(0);
        unsigned char* memory = libusb_dev_mem_alloc(device_->handle, capacity);
        // Reported as a failure, with no quiet switch to ordinary memory, so a caller that can do
        // without the mapping has to choose that itself.
        if (!memory) {
            return Support::failure(USBError::of(IOReturnCode::noMemory, "no transfer memory from the kernel"));
        }
        return std::shared_ptr<USBBuffer>(std::make_shared<DeviceMemoryBuffer>(device_, memory, capacity));
    }

    void destroy() override
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) return;
        // Set before the claim is given back, so a second call, from HostDevice::destroy or the
        // destructor, returns early and the interface is not released twice. The handle is still
        // open here because this object holds its own reference.
        destroyed_ = true;
        (void)claim_.giveBack(*device_);
    }

private:
    // The caller holds the lock.
    const USBInterfaceDescriptor* currentSetting() const { return configuration_.find(number_, alternate_); }

    std::shared_ptr<HostDeviceHandle> device_;
    USBConfigurationDescriptor configuration_;
    InterfaceClaim claim_;
    std::uint8_t number_;
    std::uint8_t alternate_;
    bool destroyed_ = false;
    mutable std::mutex mutex_;
};

// The opened device and the root of the objects made from it. device_ doubles as the open state:
// destroy resets it, and the methods that need the device check it under the lock.
class HostDevice final : public USBDevice {
public:
    HostDevice(std::shared_ptr<HostDeviceHandle> device, std::int64_t locationID, USBHost::OpenOptions options)
        : device_(std::move(device)), abandonable_(device_), locationID_(locationID), options_(std::move(options))
    {
    }
    ~HostDevice() override { destroy(); }
    HostDevice(const HostDevice&) = delete;
    HostDevice& operator=(const HostDevice&) = delete;

    std::int64_t locationID() const override { return locationID_; }

    std::optional<std::vector<std::uint8_t>> configurationDescriptor() const override
    {
        std::lock_guard lock(mutex_);
        if (!device_) return std::nullopt;
        return currentConfiguration();
    }

    Support::Result<void, USBError> configure(std::uint8_t value) override
    {
        std::lock_guard lock(mutex_);
        if (!device_) return Support::failure(USBError::of(IOReturnCode::noDevice, "the device was closed"));
        int current = 0;
        // Setting the configuration that is already active would act as a light reset of the
        // device, so that case returns early.
        if (libusb_get_configuration(device_->handle, &current) == LIBUSB_SUCCESS && current == value) return {};
        const int result = libusb_set_configuration(device_->handle, value);
        if (result != LIBUSB_SUCCESS) return Support::failure(libusbError(result, {}));
        return {};
    }

    std::vector<USBInterfaceNub> interfaceNubs() const override
    {
        std::lock_guard lock(mutex_);
        std::vector<USBInterfaceNub> nubs;
        if (!device_) return nubs;
        int current = 0;
        // Configuration 0 means the device is not configured and so has no interfaces to offer.
        if (libusb_get_configuration(device_->handle, &current) != LIBUSB_SUCCESS || current == 0) return nubs;
        const auto bytes = currentConfiguration();
        if (!bytes) return nubs;
        const auto configuration = USBConfigurationDescriptor::parse(*bytes);
        if (!configuration.ok()) return nubs;
        for (const auto& interface : configuration->interfaces) {
            // The descriptor has one entry per alternate setting. Interface 0 with settings 0 and
            // 1 appears twice but yields one nub, with the class of the entry that comes first.
            const bool known = std::any_of(nubs.begin(), nubs.end(),
                                           [&](const auto& nub) { return nub.interfaceNumber == interface.number; });
            if (known) continue;
            nubs.push_back(USBInterfaceNub{interface.number, interface.number, interface.interfaceClass});
        }
        return nubs;
    }

    Support::Result<std::shared_ptr<USBInterface>, USBError> openInterface(const USBInterfaceNub& nub,
                                                                           InterfaceOpening opening) override
    {
        std::lock_guard lock(mutex_);
        if (!device_) return Support::failure(USBError::of(IOReturnCode::noDevice, "the device was closed"));
        const auto configuration = currentConfiguration();
        if (!configuration) return Support::failure(USBError::of(IOReturnCode::noDevice, "no configuration"));
        const std::uint8_t number = nub.interfaceNumber;
        // A kernel driver may be detached if the device was opened for capture or if this single
        // opening asks to seize; either is enough.
        const bool mayDetach = options_.capture || opening == InterfaceOpening::seize;
        auto claim = InterfaceClaim::take(*device_, number, mayDetach, options_.detachCheck);
        if (!claim.ok()) return Support::failure(claim.error());
        // The claim is already held here, so the alternate setting is read after the interface was
        // taken over.
        auto interface = std::make_shared<HostInterface>(device_, *configuration, *claim, currentAlternate(number));
        // Kept weakly: the caller alone decides how long the interface lives, yet destroy can
        // still reach it.
        interfaces_.push_back(interface);
        return std::shared_ptr<USBInterface>(interface);
    }

    Support::Result<void, USBError> reset() override
    {
        std::lock_guard lock(mutex_);
        if (!device_) return Support::failure(USBError::of(IOReturnCode::noDevice, "the device was closed"));
        const int result = device_->resetDevice();
        // Not found: the device came back as a new one after the reset, which is a reset all the same.
        if (result != LIBUSB_SUCCESS && result != LIBUSB_ERROR_NOT_FOUND) return Support::failure(libusbError(result, "reset"));
        return {};
    }

    bool connected() const override
    {
        std::lock_guard lock(mutex_);
        if (!device_) return false;
        // Asks the kernel only about its own record of the device, nothing goes
        // on the bus; every request on a node whose device was unplugged fails with ENODEV.
        usbdevfs_connectinfo info{};
        // Only ENODEV counts as unplugged. Another error says nothing about the device's presence,
        // so the answer stays true.
        return ::ioctl(device_->fd, USBDEVFS_CONNECTINFO, &info) == 0 || errno != ENODEV;
    }

    void abandonTransfers() override
    {
        // Not under the device's lock, which a reset or an interface open may hold for a while.
        if (const auto device = abandonable_.lock()) device->abandonTransfers();
    }

    void destroy() override
    {
        std::vector<std::weak_ptr<HostInterface>> interfaces;
        {
            // The lock covers only the swap and the reset; the interfaces are released after it is
            // dropped, since giving back a claim may take time. A second call finds an empty list
            // and does nothing. The interfaces hold the handle themselves, so the node is still
            // open while their claims are given back.
            std::lock_guard lock(mutex_);
            interfaces.swap(interfaces_);
            device_.reset();
        }
        for (auto& weak : interfaces) {
            if (auto interface = weak.lock()) interface->destroy();
        }
    }

private:
    // The caller holds the lock.
    std::optional<std::vector<std::uint8_t>> currentConfiguration() const
    {
        std::vector<std::uint8_t> file(256 * 1024);
        // A usbfs node read from its start gives the device descriptor followed by the
        // configurations. pread names the offset, so every call starts at 0 whatever was read
        // before.
        const ssize_t count = ::pread(device_->fd, file.data(), file.size(), 0);
        if (count <= 0) return std::nullopt;
        file.resize(static_cast<std::size_t>(count));
        int current = 0;
        std::optional<std::uint8_t> value;
        // Only 1 to 255 can name an active configuration; with 0 or an error, value stays empty.
        if (libusb_get_configuration(device_->handle, &current) == LIBUSB_SUCCESS && current > 0 && current < 256) {
            value = static_cast<std::uint8_t>(current);
        }
        return configurationInDescriptorFile(file, value);
    }

    // The kernel's alternate setting of the interface, as sysfs tells it; 0 when it cannot be read.
    std::uint8_t currentAlternate(std::uint8_t number) const
    {
        int configuration = 0;
        if (libusb_get_configuration(device_->handle, &configuration) != LIBUSB_SUCCESS) return 0;
        // For device 1-4 with configuration 1 and interface 0 the folder is 1-4:1.0.
        const auto file = device_->sysRoot / "bus" / "usb" / "devices" /
                          fmt::format("{}:{}.{}", device_->sysfsName, configuration, number) / "bAlternateSetting";
        const auto text = SysfsValues::readText(file);
        const auto value = text ? SysfsValues::decimal(*text) : std::nullopt;
        return value && *value < 256 ? static_cast<std::uint8_t>(*value) : 0;
    }

    std::shared_ptr<HostDeviceHandle> device_;
    // Declared after device_, from which it is initialised. Being const, it can be locked from
    // another thread while destroy resets device_.
    const std::weak_ptr<HostDeviceHandle> abandonable_; // the same, read without the lock
    std::int64_t locationID_;
    USBHost::OpenOptions options_;
    std::vector<std::weak_ptr<HostInterface>> interfaces_;
    mutable std::mutex mutex_;
};

} // namespace

// Construction succeeds even if libusb cannot start; the failure waits in the context, where
// unavailable and open look for it.
HostUSBHost::HostUSBHost(std::filesystem::path sysRoot, std::filesystem::path devRoot)
    : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)), context_(std::make_shared<HostUSBHost::Context>())
{
}

HostUSBHost::~HostUSBHost() = default;

std::optional<USBError> HostUSBHost::unavailable() const
{
    return context_->failure;
}

std::vector<std::int64_t> HostUSBHost::massStorageDevices() const
{
    std::vector<std::int64_t> locations;
    if (!context_->context) return locations;
    libusb_device** list = nullptr;
    const auto count = libusb_get_device_list(context_->context, &list);
    if (count < 0) return locations;
    for (ssize_t i = 0; i < count; ++i) {
        const auto location = HostUSBLocations::locationOf(list[i]);
        if (location != 0 && HostUSBLocations::hasMassStorageInterface(list[i])) locations.push_back(location);
    }
    // The 1 also drops the references to the devices, so the entries must not be used after this;
    // only plain numbers were copied out.
    libusb_free_device_list(list, 1);
    // Sorting makes the result independent of the order in which libusb lists the devices.
    std::sort(locations.begin(), locations.end());
    return locations;
}

// Works from sysfs alone, so it needs neither libusb nor permission on the device node. A missing
// descriptors file means there is no such device; anything else that cannot be read leaves its
// fact at a default and the rest is still returned.
Support::Result<USBDeviceFacts, USBHost::OpenFailure> HostUSBHost::describe(std::int64_t locationID) const
{
    const auto name = HostUSBLocations::sysfsDeviceName(locationID);
    const auto folder = sysRoot_ / "bus" / "usb" / "devices" / name.value_or("");
    const auto descriptors = name ? SysfsValues::readFile(folder / "descriptors", 1024 * 1024) : std::nullopt;
    if (!descriptors) {
        return Support::failure(OpenFailure{OpenFailure::Kind::notFound, USBError::of(IOReturnCode::noDevice)});
    }
    USBDeviceFacts facts;
    facts.locationID = locationID;
    const auto readHex = [&](const char* file) -> std::uint16_t {
        const auto text = SysfsValues::readText(folder / file);
        const auto value = text ? SysfsValues::hexadecimal(*text) : std::nullopt;
        // An unreadable ID, or one that does not fit 16 bits, becomes 0 rather than being cut to a
        // wrong number.
        return value && *value <= 0xFFFF ? static_cast<std::uint16_t>(*value) : 0;
    };
    facts.vendorID = readHex("idVendor");
    facts.productID = readHex("idProduct");

    const auto activeText = SysfsValues::readText(folder / "bConfigurationValue");
    const auto active = activeText ? SysfsValues::decimal(*activeText) : std::nullopt;
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(descriptors->data()),
                                             descriptors->size());
    if (!active || *active == 0 || *active > 255) return facts; // not configured: no interfaces
    const auto configuration = configurationInDescriptorFile(file, static_cast<std::uint8_t>(*active));
    if (!configuration) return facts;
    facts.configuration = *configuration;
    const auto parsed = USBConfigurationDescriptor::parse(*configuration);
    if (!parsed.ok()) return facts;
    for (const auto& interface : parsed->interfaces) {
        const bool known = std::any_of(facts.interfaces.begin(), facts.interfaces.end(),
                                       [&](const auto& seen) { return seen.number == interface.number; });
        if (known) continue;
        USBDeviceFacts::Interface entry;
        entry.number = interface.number;
        entry.interfaceClass = interface.interfaceClass;
        entry.protocol = interface.protocol;
        std::error_code error;
        const auto driver = std::filesystem::read_symlink(
            sysRoot_ / "bus" / "usb" / "devices" / fmt::format("{}:{}.{}", *name, *active, interface.number) / "driver",
            error);
        // The driver link ends in the driver's name, so a target ending in drivers/usb-storage
        // gives "usb-storage". Without a bound driver there is no link, and the field stays unset.
        if (!error) entry.kernelDriver = driver.filename().string();
        facts.interfaces.push_back(std::move(entry));
    }
    return facts;
}

Support::Result<std::shared_ptr<USBDevice>, USBHost::OpenFailure> HostUSBHost::open(std::int64_t locationID,
                                                                                     const OpenOptions& options)
{
    using Kind = OpenFailure::Kind;
    // Comes before any libusb call or device node is touched, so a test run cannot reach real
    // hardware through here.
    if (underTests()) {
        return Support::failure(OpenFailure{
            Kind::refused, USBError::of(IOReturnCode::notPermitted, "real USB devices are not opened under tests")});
    }
    if (context_->failure) return Support::failure(OpenFailure{Kind::refused, *context_->failure});
    const auto name = HostUSBLocations::sysfsDeviceName(locationID);
    if (!name) return Support::failure(OpenFailure{Kind::notFound, USBError::of(IOReturnCode::noDevice)});

    libusb_device** list = nullptr;
    const auto count = libusb_get_device_list(context_->context, &list);
    if (count < 0) return Support::failure(OpenFailure{Kind::refused, libusbError(static_cast<int>(count), "list USB devices")});
    int bus = 0;
    int address = 0;
    for (ssize_t i = 0; i < count; ++i) {
        if (HostUSBLocations::locationOf(list[i]) != locationID) continue;
        bus = libusb_get_bus_number(list[i]);
        address = libusb_get_device_address(list[i]);
        break;
    }
    libusb_free_device_list(list, 1);
    // Linux numbers buses from 1, so 0 still means that no listed device matched.
    if (bus == 0) return Support::failure(OpenFailure{Kind::notFound, USBError::of(IOReturnCode::noDevice)});

    const auto node = devRoot_ / "bus" / "usb" / fmt::format("{:03d}", bus) / fmt::format("{:03d}", address);
    // The descriptor is opened here rather than by libusb, so errno can tell a missing device from
    // a refused one.
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // The device can be unplugged between the listing and this open, which is reported like a
        // device that was not found.
        if (error == ENOENT || error == ENODEV) {
            return Support::failure(OpenFailure{Kind::notFound, USBError::of(IOReturnCode::noDevice)});
        }
        const auto code = (error == EACCES || error == EPERM) ? IOReturnCode::notPermitted : ioReturnFromErrno(error);
        return Support::failure(OpenFailure{
            Kind::refused, USBError::of(code, fmt::format("can't open {}: {}", node.string(), usbErrorDescription(code)))});
    }
    auto device = std::make_shared<HostDeviceHandle>();
    device->context = context_;
    // From here the HostDeviceHandle owns the descriptor, and the failure return below closes it
    // through the destructor.
    device->fd = fd;
    device->sysfsName = *name;
    device->sysRoot = sysRoot_;
    const int wrapped = libusb_wrap_sys_device(context_->context, static_cast<intptr_t>(fd), &device->handle);
    if (wrapped != LIBUSB_SUCCESS) {
        // Left null so that the destructor skips libusb_close and closes only the descriptor.
        device->handle = nullptr;
        return Support::failure(OpenFailure{Kind::refused, libusbError(wrapped, "open the device")});
    }
    // The event thread must run before the device is handed out, because a blocking transfer would
    // otherwise wait for a completion that no thread delivers.
    context_->startEvents();
    return std::shared_ptr<USBDevice>(std::make_shared<HostDevice>(std::move(device), locationID, options));
}

} // namespace Platform
