/*
 * Keeps libusb running and carries out blocking transfers on one open device. Context owns the
 * libusb session and an event thread; HostDeviceHandle::transfer submits a request, sleeps on a
 * TransferWait and is woken by transferEnded when that thread handles the completion. The events
 * must therefore be started before the first transfer. abandonTransfers can be called from another
 * thread to end the waiting transfers and refuse new ones.
 */
#include "Platform/usbhost/HostDeviceHandle.h"

#include "Platform/usbhost/KernelDriverReturn.h"
#include "Platform/usbhost/LibusbError.h"
#include "Platform/usbhost/TransferWait.h"

#include <unistd.h>

#include <algorithm>

namespace Platform {

HostUSBHost::Context::Context()
{
    // A failed start is recorded rather than thrown, and the null context makes startEvents and
    // the destructor skip their libusb calls.
    const int result = libusb_init(&context);
    if (result != LIBUSB_SUCCESS) {
        context = nullptr;
        failure = libusbError(result, "USB is not available on this machine");
    }
}

HostUSBHost::Context::~Context()
{
    if (events.joinable()) {
        // The flag is set before the interrupt, so the woken thread sees it and leaves its loop.
        // The join must come before libusb_exit, because the thread uses the context until it
        // ends.
        stopping = true;
        libusb_interrupt_event_handler(context);
        events.join();
    }
    if (context) libusb_exit(context);
}

void HostUSBHost::Context::startEvents()
{
    std::lock_guard lock(mutex);
    if (events.joinable() || !context) return;
    events = std::thread([this] {
        while (!stopping) {
            timeval wait{0, 200'000};
            libusb_handle_events_timeout_completed(context, &wait, nullptr);
        }
    });
}

IOReturn transferStatusCode(libusb_transfer_status status)
{
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED: return IOReturnCode::success;
    case LIBUSB_TRANSFER_TIMED_OUT: return IOReturnCode::timeout;
    case LIBUSB_TRANSFER_CANCELLED: return IOReturnCode::aborted;
    case LIBUSB_TRANSFER_STALL: return USBReturnCode::pipeStalled;
    case LIBUSB_TRANSFER_NO_DEVICE: return IOReturnCode::noDevice;
    case LIBUSB_TRANSFER_ERROR:
    case LIBUSB_TRANSFER_OVERFLOW: return IOReturnCode::ioError;
    }
    return IOReturnCode::error;
}

namespace {

void LIBUSB_CALL transferEnded(libusb_transfer* transfer)
{
    static_cast<TransferWait*>(transfer->user_data)->end();
}

} // namespace

HostDeviceHandle::~HostDeviceHandle()
{
    // libusb does not close a descriptor that was handed to it by wrapping, so both are closed
    // here, the handle first because it still works through fd.
    if (handle) libusb_close(handle);
    if (fd >= 0) ::close(fd);
}

Support::Result<std::size_t, USBError> HostDeviceHandle::transfer(const std::function<void(libusb_transfer*)>& fill)
{
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    if (!transfer) return Support::failure(USBError::of(IOReturnCode::noMemory));
    TransferWait wait;
    // fill runs first, since the libusb fill helpers also write the callback and user data, which
    // are then replaced.
    fill(transfer);
    transfer->callback = transferEnded;
    transfer->user_data = &wait;
    {
        // Check, submit and insert share one lock, so abandonTransfers either finds this transfer
        // in the set or makes it fail here.
        std::lock_guard lock(transfersMutex_);
        if (abandoned_) {
            libusb_free_transfer(transfer);
            return Support::failure(USBError::of(IOReturnCode::aborted, "the device's transfers were given up"));
        }
        const int result = libusb_submit_transfer(transfer);
        if (result != LIBUSB_SUCCESS) {
            libusb_free_transfer(transfer);
            return Support::failure(libusbError(result, {}));
        }
        transfers_.insert(transfer);
    }
    // Its own time-out, or a cancel, ends it: the callback always runs.
    wait.wait();
    {
        // Erased before it is freed, so abandonTransfers cannot cancel a freed transfer.
        std::lock_guard lock(transfersMutex_);
        transfers_.erase(transfer);
    }
    const auto status = transfer->status;
    const auto moved = static_cast<std::size_t>(std::max(transfer->actual_length, 0));
    libusb_free_transfer(transfer);
    if (status != LIBUSB_TRANSFER_COMPLETED) return Support::failure(USBError::of(transferStatusCode(status)));
    return moved;
}

void HostDeviceHandle::abandonTransfers()
{
    std::lock_guard lock(transfersMutex_);
    abandoned_ = true;
    // A transfer finishing right now cannot be cancelled any more; it ends anyway.
    for (auto* waiting : transfers_) (void)libusb_cancel_transfer(waiting);
}

bool HostDeviceHandle::transfersAbandoned()
{
    std::lock_guard lock(transfersMutex_);
    return abandoned_;
}

int HostDeviceHandle::kernelDriverActive(std::uint8_t number) { return libusb_kernel_driver_active(handle, number); }
int HostDeviceHandle::detachKernelDriver(std::uint8_t number) { return libusb_detach_kernel_driver(handle, number); }
int HostDeviceHandle::claimInterface(std::uint8_t number) { return libusb_claim_interface(handle, number); }
int HostDeviceHandle::releaseInterface(std::uint8_t number) { return libusb_release_interface(handle, number); }
int HostDeviceHandle::attachKernelDriver(std::uint8_t number) { return libusb_attach_kernel_driver(handle, number); }
int HostDeviceHandle::resetDevice() { return libusb_reset_device(handle); }
int HostDeviceHandle::rememberForExit(std::uint8_t number) { return KernelDriverReturn::remember(fd, number); }
void HostDeviceHandle::forgetForExit(int slot) { KernelDriverReturn::forget(slot); }

} // namespace Platform
