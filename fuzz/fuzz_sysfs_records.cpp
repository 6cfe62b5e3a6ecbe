#include "Platform/devicetree/DeviceText.h"
#include "Platform/devicetree/MountTable.h"
#include "Platform/devicetree/ScsiVpdPages.h"
#include "Platform/devicetree/SwapTable.h"
#include "Platform/devicetree/SysfsValues.h"
#include "Platform/devicetree/UdevProperties.h"
#include "Platform/devicetree/UsbLocation.h"
#include "Support/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// What the host backend reads from the kernel and udev: mountinfo, swaps,
// udev records, SCSI VPD pages, attribute texts and device names, and the
// UTF-8 decoder their texts pass through.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace Platform;

    const auto mounts = MountTable::parse(text);
    for (const auto& mount : mounts.mounts()) {
        if (mount.mountPoint.empty() || mount.mountPoint.front() != '/') std::abort();
        if (mounts.holding(mount.mountPoint) == nullptr) std::abort(); // a mount holds its own mount point
    }
    (void)SwapTable::parse(text);
    const auto record = UdevProperties::parse(text);
    (void)record.label();

    (void)ScsiVpdPages::mediumRotation(text);
    if (const auto model = ScsiVpdPages::ataModel(text)) {
        if (model->empty() || model->size() > 40) std::abort();
    }

    (void)SysfsValues::decimal(text);
    (void)SysfsValues::hexadecimal(text);
    if (const auto code = SysfsValues::pcieSpeedCode(text); code && (*code < 1 || *code > 6)) std::abort();
    if (const auto bits = SysfsValues::usbBitsPerSecond(text); bits && *bits < 0) std::abort();
    if (const auto location = UsbLocation::fromDeviceName(text)) {
        if (location->locationID() < 0) std::abort();
    }

    // The one UTF-8 decoder every device text passes through.
    const auto repaired = Support::Utf8::repaired(text);
    if (!Support::Utf8::isValid(repaired)) std::abort();
    if (Support::Utf8::isValid(text) && repaired != text) std::abort();
    std::string again;
    for (const auto point : Support::Utf8::codePoints(repaired)) Support::Utf8::append(again, point);
    if (again != repaired) std::abort();

    const auto plain = plainDeviceText(text);
    if (plainDeviceText(plain) != plain) std::abort(); // plain text stays as it is
    (void)decodeUdevEscapes(text);
    (void)decodeOctalEscapes(text);
    return 0;
}
