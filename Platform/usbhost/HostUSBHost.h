#pragma once

#include "Platform/usbhost/USBHost.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace Platform {

// The host's USB through libusb on usbfs. A device is found by its location
// (bus and port numbers, as discovery numbers them), its node under
// /dev/bus/usb opened by this process, and handed to libusb, so the exit and
// signal paths can give detached interfaces back with the node's descriptor.
// Opening needs write access to the node (README: letting Pelloran take a USB
// drive); detaching the kernel driver of an interface of a device the user
// may open needs nothing more. Facts are read from sysfs without opening
// anything. Under tests no real device is opened.
class HostUSBHost final : public USBHost {
public:
    explicit HostUSBHost(std::filesystem::path sysRoot = "/sys", std::filesystem::path devRoot = "/dev");
    ~HostUSBHost() override;
    HostUSBHost(const HostUSBHost&) = delete;
    HostUSBHost& operator=(const HostUSBHost&) = delete;

    Support::Result<std::shared_ptr<USBDevice>, OpenFailure> open(std::int64_t locationID,
                                                                  const OpenOptions& options) override;
    Support::Result<USBDeviceFacts, OpenFailure> describe(std::int64_t locationID) const override;
    std::vector<std::int64_t> massStorageDevices() const override;

    // Why libusb cannot be used here ("no usbfs"), or nothing when it can.
    std::optional<USBError> unavailable() const;

    struct Context; // the libusb context and its event thread, shared with open devices

private:
    std::filesystem::path sysRoot_;
    std::filesystem::path devRoot_;
    std::shared_ptr<Context> context_;
};

} // namespace Platform
