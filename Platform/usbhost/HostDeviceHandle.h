#pragma once

#include "Platform/smart/IOReturn.h"
#include "Platform/usbhost/HostUSBHost.h"
#include "Platform/usbhost/LibusbCalls.h"
#include "Platform/usbhost/USBError.h"
#include "Support/Result.h"

#include <libusb-1.0/libusb.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace Platform {

// The libusb context. Stream reads and every transfer complete on its event
// thread, started with the first open device and stopped with the context.
struct HostUSBHost::Context {
    libusb_context* context = nullptr;
    std::optional<USBError> failure;
    std::mutex mutex;
    std::thread events;
    std::atomic<bool> stopping{false};

    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    void startEvents();
};

// How a transfer ended, as the platform's codes tell it.
IOReturn transferStatusCode(libusb_transfer_status status);

// The open device node and libusb's handle on it, shared by the device, its
// interfaces, pipes, streams and buffers: closed when the last of them goes.
struct HostDeviceHandle : LibusbCalls {
    std::shared_ptr<HostUSBHost::Context> context;
    libusb_device_handle* handle = nullptr;
    int fd = -1;
    std::string sysfsName;
    std::filesystem::path sysRoot;

    HostDeviceHandle() = default;
    HostDeviceHandle(const HostDeviceHandle&) = delete;
    HostDeviceHandle& operator=(const HostDeviceHandle&) = delete;
    ~HostDeviceHandle() override;

    // Runs one transfer that `fill` prepares (buffer, length, time-out;
    // callback and user data are set here) and waits for its end on the
    // calling thread while the context's event thread completes it. The
    // bytes moved, or why it failed; `aborted` once the transfers are given up.
    Support::Result<std::size_t, USBError> transfer(const std::function<void(libusb_transfer*)>& fill);
    // Cancels the transfers waiting now; later ones fail at once.
    void abandonTransfers();
    bool transfersAbandoned();

    // The libusb calls of interface claims and resets, on this handle.
    int kernelDriverActive(std::uint8_t number) override;
    int detachKernelDriver(std::uint8_t number) override;
    int claimInterface(std::uint8_t number) override;
    int releaseInterface(std::uint8_t number) override;
    int attachKernelDriver(std::uint8_t number) override;
    int resetDevice() override;
    int rememberForExit(std::uint8_t number) override;
    void forgetForExit(int slot) override;

private:
    // The synchronous transfers waiting now, so that they can be given up.
    std::mutex transfersMutex_;
    std::set<libusb_transfer*> transfers_;
    bool abandoned_ = false;
};

} // namespace Platform
