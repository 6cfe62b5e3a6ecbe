#pragma once

#include <string_view>

// The vocabulary of the device tree: the class names and property keys of a
// Mac's I/O registry that the drive library reads, plus the few keys that only
// the Linux host publishes. Both backends and every reader use these names, so
// a fixture written from a Mac's registry and a tree built from sysfs are read
// by the same code.
namespace Platform::RegistryClass {

inline constexpr std::string_view service = "IOService";
inline constexpr std::string_view media = "IOMedia";                          // a whole disk, a partition or a volume
inline constexpr std::string_view blockStorageDevice = "IOBlockStorageDevice"; // the disk's device (NVMe namespace, SCSI disk, card)
inline constexpr std::string_view blockStorageDriver = "IOBlockStorageDriver"; // the driver directly above a whole disk's media
inline constexpr std::string_view usbHostDevice = "IOUSBHostDevice";           // a USB device (the enclosure)
inline constexpr std::string_view pciDevice = "IOPCIDevice";
inline constexpr std::string_view nvmeController = "IONVMeController";
inline constexpr std::string_view raidMember = "AppleRAIDMember";              // a partition's membership in a software RAID set
inline constexpr std::string_view raidSet = "AppleRAIDSet";                    // a software RAID set (an md array on Linux)
inline constexpr std::string_view thunderboltSwitch = "IOThunderboltSwitch";   // a Thunderbolt or USB4 router
inline constexpr std::string_view thunderboltController = "IOThunderboltController";
inline constexpr std::string_view layer = "LinuxStorageLayer";                 // a device-mapper layer (dm-crypt, LVM) stacked on media

} // namespace Platform::RegistryClass

namespace Platform::RegistryKey {

// Media
inline constexpr std::string_view bsdName = "BSD Name";                       // text: disk4, disk4s2, sda, nvme0n1p1
inline constexpr std::string_view whole = "Whole";                            // boolean: the media is a whole disk
inline constexpr std::string_view size = "Size";                              // integer: bytes
inline constexpr std::string_view preferredBlockSize = "Preferred Block Size"; // integer: bytes per logical block
inline constexpr std::string_view content = "Content";                        // text: partition type ("Apple_RAID", a GPT type GUID)
inline constexpr std::string_view role = "Role";                              // array of text: "Data", "User", "Backup", …

// Block storage device
inline constexpr std::string_view protocolCharacteristics = "Protocol Characteristics"; // object
inline constexpr std::string_view deviceCharacteristics = "Device Characteristics";     // object
inline constexpr std::string_view physicalInterconnect = "Physical Interconnect";       // text: "PCI-Express", "USB", "SATA", "Secure Digital", "Apple Fabric", "Virtual Interface", …
inline constexpr std::string_view physicalInterconnectLocation = "Physical Interconnect Location"; // text: "Internal", "External", "Disk Image"
inline constexpr std::string_view productName = "Product Name";               // text, in the device characteristics
inline constexpr std::string_view mediumType = "Medium Type";                 // text: "Solid State" or "Rotational"
inline constexpr std::string_view nvmeSMARTCapable = "NVMe SMART Capable";    // boolean
inline constexpr std::string_view smartCapable = "SMART Capable";             // boolean: ATA SMART commands reach the drive

// USB device
inline constexpr std::string_view usbLinkSpeed = "UsbLinkSpeed";              // integer: bits per second
inline constexpr std::string_view idVendor = "idVendor";                      // integer
inline constexpr std::string_view idProduct = "idProduct";                    // integer
inline constexpr std::string_view locationID = "locationID";                  // integer: stable position on the bus
inline constexpr std::string_view usbProductName = "USB Product Name";        // text
inline constexpr std::string_view usbVendorName = "USB Vendor Name";          // text

// PCI Express link: a Mac publishes the raw registers, the Linux host the
// decoded speed code (the PCIe standard's 1 = 2.5 GT/s … 5 = 32 GT/s) and lane count.
inline constexpr std::string_view pcieLinkStatus = "IOPCIExpressLinkStatus";           // integer: Link Status register
inline constexpr std::string_view pcieLinkCapabilities = "IOPCIExpressLinkCapabilities"; // integer: Link Capabilities register
inline constexpr std::string_view pcieLinkSpeedCode = "PCIe Link Speed Code";          // integer: current speed code
inline constexpr std::string_view pcieLinkWidth = "PCIe Link Width";                   // integer: current lanes
inline constexpr std::string_view pcieMaxLinkSpeedCode = "PCIe Max Link Speed Code";   // integer: advertised speed code
inline constexpr std::string_view pcieMaxLinkWidth = "PCIe Max Link Width";            // integer: advertised lanes

// Thunderbolt
inline constexpr std::string_view acioParent = "acio-parent";                 // data: phandle of the Thunderbolt controller a PCIe tunnel runs through
inline constexpr std::string_view phandle = "AAPL,phandle";                   // data: a controller's own phandle
inline constexpr std::string_view depth = "Depth";                            // integer: a router's hops from its controller (0 is the controller's own)
inline constexpr std::string_view thunderboltVersion = "Thunderbolt Version"; // integer: 16 Thunderbolt 3, 32 USB4, 64 Thunderbolt 5

// Software RAID
inline constexpr std::string_view raidSetUUID = "AppleRAID-SetUUID";          // text, on members and sets
inline constexpr std::string_view raidMemberStatus = "AppleRAID-MemberStatus"; // text, on members
inline constexpr std::string_view raidSetName = "AppleRAID-SetName";          // text
inline constexpr std::string_view raidLevelName = "AppleRAID-LevelName";      // text: "Mirror", "Stripe", "Concat", …
inline constexpr std::string_view raidSetStatus = "AppleRAID-SetStatus";      // text: "Online", "Degraded", "Offline", …
inline constexpr std::string_view raidMembers = "AppleRAID-Members";          // array: one element per member slot

// Only the Linux host publishes these, on a whole disk's media: what the
// running system keeps on the disk, directly or through layers stacked on it.
inline constexpr std::string_view heldSystemFolders = "Held System Folders";  // array of text: "/", "/boot", "/usr", "/home"
inline constexpr std::string_view holdsActiveSwap = "Holds Active Swap";      // boolean
inline constexpr std::string_view stackedLayers = "Stacked Layers";           // array of text: dm-0, md0

} // namespace Platform::RegistryKey
