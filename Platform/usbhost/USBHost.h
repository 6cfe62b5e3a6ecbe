#pragma once

#include "Platform/Machine.h"
#include "Platform/usbhost/USBError.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The USB host stand-in: what a captured USB mass-storage device is made of —
// the device, its interfaces, their pipes, bulk streams and transfer buffers.
// The host backend runs on libusb (usbfs); the simulated one on the mass-storage
// targets of a machine file. Every call blocks its caller unless it says
// otherwise; stream completions run on the backend's own thread.
namespace Platform {

// Memory a transfer moves data into or out of. The host backend hands out
// memory the kernel maps for the device where it can (no copy on the way).
class USBBuffer {
public:
    virtual ~USBBuffer() = default;
    virtual std::span<std::uint8_t> bytes() = 0;
    std::size_t size() { return bytes().size(); }
};

// Zero-filled ordinary memory of that many bytes.
std::shared_ptr<USBBuffer> ordinaryUSBBuffer(std::size_t size);

// A control request's 8-byte setup packet.
struct USBSetupPacket {
    std::uint8_t requestType = 0; // bmRequestType
    std::uint8_t request = 0;     // bRequest
    std::uint16_t value = 0;      // wValue
    std::uint16_t index = 0;      // wIndex
    std::uint16_t length = 0;     // wLength: bytes of the data stage
};

// One bulk stream of a pipe whose streams are enabled.
class USBStream {
public:
    // How a queued read ended: its code (0 when it completed) and the bytes received.
    using Completion = std::function<void(IOReturn code, std::size_t bytes)>;

    virtual ~USBStream() = default;

    // Queues one read of up to `length` bytes into the start of `buffer`. The
    // completion runs exactly once, on the backend's thread, when the read
    // completes, fails or is aborted; the stream keeps the buffer alive until
    // then, so a read that outlives its caller never writes into freed memory.
    // A read that cannot be queued gives the error and never completes.
    virtual Support::Result<void, USBError> enqueueRead(std::shared_ptr<USBBuffer> buffer, std::size_t length,
                                                        Completion completion) = 0;
    // Asks every queued read of the stream to stop; their completions then
    // run with `aborted` (or whatever they ended with first). Does not wait
    // for the completions.
    virtual Support::Result<void, USBError> abort() = 0;
};

// One endpoint of an open interface in its current alternate setting.
class USBPipe {
public:
    virtual ~USBPipe() = default;

    virtual std::uint8_t address() const = 0;
    virtual std::uint16_t maxPacketSize() const = 0;

    // A synchronous bulk transfer from the device into `into` (an IN pipe):
    // the bytes received, fewer than asked when the device ended early.
    virtual Support::Result<std::size_t, USBError> read(std::span<std::uint8_t> into, double timeoutSeconds) = 0;
    // A synchronous bulk transfer of `bytes` to the device (an OUT pipe).
    virtual Support::Result<std::size_t, USBError> write(std::span<const std::uint8_t> bytes, double timeoutSeconds) = 0;
    // CLEAR_FEATURE(ENDPOINT_HALT): ends a stall.
    virtual Support::Result<void, USBError> clearStall() = 0;

    virtual Support::Result<void, USBError> enableStreams() = 0;
    virtual Support::Result<void, USBError> disableStreams() = 0;
    // A stream of a pipe whose streams are enabled (ids from 1).
    virtual Support::Result<std::shared_ptr<USBStream>, USBError> stream(std::uint32_t streamID) = 0;

    // Memory of the device's own, `bytes` long, that the next read of this
    // IN pipe (or of its stream) can land in where the device already holds
    // the data, so nothing is copied: a simulated enclosure whose disk reads
    // into memory of its own. It stays the device's and holds only until the
    // next command; ask again for every read. Empty (the default, and every
    // real device): read into memory of the host's own.
    virtual std::span<std::uint8_t> readMemory(std::size_t) { return {}; }
};

// An open (claimed) interface of the device.
class USBInterface {
public:
    virtual ~USBInterface() = default;

    // The interface descriptor of its current alternate setting (9 bytes or more).
    virtual std::vector<std::uint8_t> interfaceDescriptor() const = 0;
    virtual Support::Result<void, USBError> selectAlternateSetting(std::uint8_t alternate) = 0;
    // The pipe of an endpoint of the current alternate setting.
    virtual Support::Result<std::shared_ptr<USBPipe>, USBError> copyPipe(std::uint8_t address) = 0;
    // A class or standard request on the default pipe; the data stage goes to
    // or from `data` (sized `setup.length`). The bytes moved.
    virtual Support::Result<std::size_t, USBError> deviceRequest(const USBSetupPacket& setup, std::span<std::uint8_t> data,
                                                                 double timeoutSeconds) = 0;
    // A transfer buffer suited to this interface's pipes.
    virtual Support::Result<std::shared_ptr<USBBuffer>, USBError> ioData(std::size_t capacity) = 0;
    // Releases the interface and gives it back to the kernel driver that had
    // it, if the capture took it from one. Idempotent; pipes and streams stop working.
    virtual void destroy() = 0;
};

// An interface of the device's current configuration that can be opened.
struct USBInterfaceNub {
    std::uint64_t registryID = 0;    // larger for a later one
    std::uint8_t interfaceNumber = 0;
    std::uint8_t interfaceClass = 0; // of its first alternate setting
    bool operator==(const USBInterfaceNub&) const = default;
};

// An open USB device.
class USBDevice {
public:
    enum class InterfaceOpening {
        plain, // fails while another driver holds the interface (unless the device was captured)
        seize, // takes the interface from the kernel driver that holds it
    };

    virtual ~USBDevice() = default;

    virtual std::int64_t locationID() const = 0;
    // The raw configuration descriptor of the current configuration (of the
    // first one when the device is not configured), as far as it was read.
    virtual std::optional<std::vector<std::uint8_t>> configurationDescriptor() const = 0;
    // Sets the configuration; nothing is sent when it is the current one
    // already. Linux binds its drivers to the new interfaces; a captured
    // device's interface open detaches them again.
    virtual Support::Result<void, USBError> configure(std::uint8_t value) = 0;
    // The interfaces of the current configuration, as they stand now.
    virtual std::vector<USBInterfaceNub> interfaceNubs() const = 0;
    virtual Support::Result<std::shared_ptr<USBInterface>, USBError> openInterface(const USBInterfaceNub& nub,
                                                                                   InterfaceOpening opening) = 0;
    // Resets the device on its port: the device forgets every command it
    // holds, and every transfer still queued (stream reads included) ends.
    // Open interfaces are to be destroyed next, which gives them back; the
    // kernel may have bound its drivers to them again already.
    virtual Support::Result<void, USBError> reset() = 0;
    // False once the device is unplugged. Asks nothing of the device itself.
    virtual bool connected() const = 0;
    // Gives up on the device's transfers: a synchronous transfer (bulk read
    // or write, control request) that waits now ends at once, and every later
    // one fails at once, with `aborted`. Queued stream reads are their
    // owner's to abort. Resetting the device and destroying its interfaces
    // (which gives them back) still work. Safe from any thread, also while
    // another thread waits in a transfer; never waits itself. For the life of
    // this open device.
    virtual void abandonTransfers() = 0;
    // Closes the device; its open interfaces are destroyed first. Idempotent.
    virtual void destroy() = 0;
};

// What can be learnt of a USB device without taking anything from anyone.
struct USBDeviceFacts {
    struct Interface {
        std::uint8_t number = 0;
        std::uint8_t interfaceClass = 0;
        std::uint8_t protocol = 0;
        std::string kernelDriver; // the driver bound now ("usb-storage", "uas"), empty for none
        bool operator==(const Interface&) const = default;
    };
    std::int64_t locationID = 0;
    std::uint16_t vendorID = 0;
    std::uint16_t productID = 0;
    std::vector<std::uint8_t> configuration; // the current configuration's raw descriptor
    std::vector<Interface> interfaces;       // of the current configuration
};

class USBHost {
public:
    struct OpenFailure {
        enum class Kind {
            notFound, // no USB device sits at the location
            refused,  // the device is there but could not be opened
        };
        Kind kind = Kind::notFound;
        USBError error;
    };

    // Called right before a kernel driver is detached from an interface of a
    // captured device, with the interface number; a text refuses the detach
    // (the interface open then fails as not permitted) and says why.
    using DetachCheck = std::function<std::optional<std::string>(std::uint8_t interfaceNumber)>;

    struct OpenOptions {
        // Open with the capture option: opening an interface that a kernel
        // driver holds detaches that driver (after `detachCheck`), and
        // destroying the interface — or the end of the process, for one never
        // destroyed — gives it back to that driver.
        //
        // Precondition: no file system of the device is mounted. Detaching
        // the kernel's storage driver under a mounted file system loses what
        // it has not written yet. The caller unmounts first and gives a
        // `detachCheck` that looks again at the last moment.
        bool capture = false;
        DetachCheck detachCheck;
    };

    virtual ~USBHost() = default;

    // Opens the device at the location (Platform::UsbLocation::locationID).
    virtual Support::Result<std::shared_ptr<USBDevice>, OpenFailure> open(std::int64_t locationID,
                                                                          const OpenOptions& options) = 0;
    // Looks at the device at the location without opening any interface.
    virtual Support::Result<USBDeviceFacts, OpenFailure> describe(std::int64_t locationID) const = 0;
    // The locations of the devices that have a mass-storage interface (class 8).
    virtual std::vector<std::int64_t> massStorageDevices() const = 0;

    // The host's USB, or the simulated machine's "usbHost" section.
    static std::shared_ptr<USBHost> forMachine(const Machine& machine, Support::Clock& clock);
};

} // namespace Platform
