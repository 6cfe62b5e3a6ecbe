/*
 * Reads a drive's health through its USB enclosure: IDENTIFY first, then SMART, and both go to the
 * health rules; without IDENTIFY the result is a failure that names the bridge as far as it is
 * known. One readHealth works on a Drive that is already described, the other builds that Drive
 * from the USB device's registry entry and an IDENTIFY of its own, then calls the first.
 * readTakenOver wraps the first for a handed-over device and lets the device's state outrank the
 * read's result.
 */
#include "DriveKit/check/Checker.h"

#include "DriveKit/discovery/Registry.h"
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/text/DriveKitText.h"
#include "Platform/devicetree/RegistryNames.h"

#include <fmt/format.h>

namespace DriveKit {

Support::Result<HealthReport, Checker::Failure> Checker::readHealth(SCSIDrive& device, const Drive& drive, const Log& log)
{
    std::optional<Bridge> bridge;
    if (drive.usb) bridge = drive.usb->bridge();

    // The enclosure's own words serve only the log.
    if (const auto inquiry = device.inquiry()) log("Enclosure reports: " + inquiry->vendor + " " + inquiry->product);

    if (const auto identified = device.ataIdentify()) {
        const bool sixteen = identified->variant == SAT::Variant::sixteen;
        log("Drive: " + identified->identity.model + " (ATA PASS-THROUGH " + (sixteen ? "16" : "12") + ")");
        // SMART is asked for with the variant that IDENTIFY was answered with. The result isn't
        // tested here; the rules get it as it came.
        const auto attributes = device.smart(identified->variant);
        std::string source = "ATA SMART over USB";
        if (bridge) source += " (" + bridge->displayName() + ")";
        // No self-test log is read over USB.
        return HealthRules::evaluate(identified->identity, attributes, drive, std::move(source), {});
    }

    for (const auto& line : device.log().lines()) log("  " + line);
    // The bridge's kind explains the silence only now: an NVMe bridge that
    // answers IDENTIFY after all is read like any other.
    if (!bridge) return Support::failure(Failure::unsupported(text("This enclosure doesn't pass health requests through to the drive.")));
    if (bridge->kind == Bridge::Kind::nvme) {
        return Support::failure(Failure::unsupported(formatted(
            "This is an NVMe enclosure (%@ %@). NVMe-over-USB support is the next step.", {bridge->vendor, bridge->chip})));
    }
    return Support::failure(Failure::unsupported(
        formatted("This enclosure (%@) doesn't pass health requests through to the drive.", {bridge->displayName()})));
}

Support::Result<HealthReport, Checker::Error> Checker::readTakenOver(HandedOverDrive& device, const Drive& drive,
                                                                     const Log& log)
{
    auto read = readHealth(device, drive, log);
    // Asked before the read's own result: readHealth turns a missing IDENTIFY into "unsupported",
    // which would blame the enclosure for a pulled cable. When the device is both unplugged and
    // silent, the caller gets deviceNotFound.
    if (device.unplugged()) {
        log("The drive was unplugged while it was being read.");
        return Support::failure(Error(CapturedUSBDrive::Failure::of(CapturedUSBDrive::Failure::Kind::deviceNotFound)));
    }
    if (device.stoppedAnswering()) {
        log("The drive stopped answering a command.");
        return Support::failure(Error(CapturedUSBDrive::Failure::transport("the drive stopped answering a command")));
    }
    if (!read.ok()) return Support::failure(Error(read.error()));
    return std::move(read).value();
}

Support::Result<HealthReport, Checker::Failure> Checker::readHealth(SCSIDrive& device,
                                                                    const Platform::DeviceEntry& usbDevice, const Log& log)
{
    namespace Key = Platform::RegistryKey;
    USBInfo usb;
    // Numbers missing from the registry become 0, while missing names stay unset so that the model
    // below can fall back.
    usb.vendorID = registryIntProperty(usbDevice, Key::idVendor).value_or(0);
    usb.productID = registryIntProperty(usbDevice, Key::idProduct).value_or(0);
    usb.locationID = registryIntProperty(usbDevice, Key::locationID).value_or(0);
    usb.productName = registryTextProperty(usbDevice, Key::usbProductName);
    usb.vendorName = registryTextProperty(usbDevice, Key::usbVendorName);
    usb.registryID = usbDevice.id;

    // IDENTIFY straight through the device: the 16-byte block, then the 12-byte one.
    std::optional<ATAIdentity> identity;
    for (const auto variant : {SAT::Variant::sixteen, SAT::Variant::twelve}) {
        const auto block = SAT::identify(variant);
        const auto answer = device.command(block, ATAIdentity::pageBytes, SCSIDrive::commandTimeoutSeconds);
        // A failed command and an answer that doesn't parse both lead on to the 12-byte block; the
        // first identity that parses ends the loop.
        if (!answer.ok()) continue;
        identity = ATAIdentity::parse(*answer);
        if (identity) break;
    }

    Drive drive;
    // The name is made from the registry entry's id in hexadecimal, so id 255 gives "usb-ff". It
    // is not the name of a device node.
    drive.bsdName = fmt::format("usb-{:x}", usbDevice.id);
    drive.model = identity ? identity->model : usb.productName.value_or("USB drive");
    drive.sizeBytes = identity ? identity->capacityBytes() : 0;
    drive.transport = Transport::usb;
    // ATA reports a rotation rate of 1 for media that don't rotate; other values don't count as
    // solid state. Without a rate the field keeps its initial value.
    if (identity && identity->rotationRate) drive.isSolidState = *identity->rotationRate == 1;
    // Moved only now, because the model above may still need usb.productName.
    drive.usb = std::move(usb);
    if (const auto speed = registryIntProperty(usbDevice, Key::usbLinkSpeed); speed && *speed > 0) {
        drive.link = LinkInfo::usb(*speed);
    }
    // This overload asks for IDENTIFY itself; the identity parsed above only fills in the Drive.
    return readHealth(device, drive, log);
}

} // namespace DriveKit
