#pragma once

#include "Platform/devicetree/DeviceTree.h"
#include "Platform/devicetree/HostBlockLayout.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Platform {

// The device tree of this Linux computer, read from sysfs, the udev database,
// /proc/self/mountinfo and /proc/swaps, and mapped onto the registry's shape.
//
// Which block devices are drives: every whole disk of /sys/block except
//  - loop, ram, zram, nbd, rbd, drbd, zd (ZFS volumes), sr (optical) by name,
//    and device-mapper (dm-*) and software RAID (md*) devices, which appear
//    as layers stacked on the disks they are built from instead;
//  - other disks the kernel keeps under /sys/devices/virtual (an NVMe
//    multipath namespace there is a real disk and is kept);
//  - disks sysfs marks hidden, SCSI CD/DVD, WORM and optical-memory devices
//    (type 5, 4, 7), and removable disks without a medium (size 0);
//  - network disks (iSCSI, NVMe over a fabric) stay in the tree but carry the
//    interconnect "Virtual Interface", which readers leave out like a disk image.
//
// How each fact is found:
//  - interconnect: USB when a USB device lies above the disk; "PCI-Express"
//    for NVMe over PCIe; "Secure Digital" for an SD card in an MMC slot
//    ("eMMC" for soldered MMC); "SATA" below libata; "SAS"; "Virtio"; "SCSI".
//    Location "External" when the PCI path runs through a port the kernel
//    marks removable (Thunderbolt, USB4), else "Internal".
//  - model: an ATA drive's full model from its IDENTIFY data (VPD page 89h),
//    else the SCSI product, the NVMe controller's model or the card's name.
//  - medium: NVMe and MMC from queue/rotational; SCSI and SATA disks from
//    the drive's own rotation rate (VPD page B1h), absent when the drive does
//    not report one; absent for USB (bridges often report wrongly), virtio
//    and anything else.
//  - size from `size` (512-byte units), preferred block size from the logical block size.
//  - USB: the nearest USB device above the disk gives the vendor and product
//    ids, names, speed (bit/s) and a location id from bus and ports (UsbLocation).
//  - PCIe link (NVMe only: a SATA or SAS disk's link is its own, not its host
//    adapter's): current and maximum speed code and width of the controller's
//    PCI function; behind a removable port it also names the Thunderbolt
//    domain its tunnel runs through ("acio-parent").
//  - Thunderbolt: each domain is a controller with a phandle, each router a
//    switch with its depth and a version from its generation (3 → 16
//    Thunderbolt 3, 4 → 32 USB4, 4 at 40 Gb/s per lane → 64 Thunderbolt 5).
//  - partitions are media below their disk, with udev's partition type GUID
//    as content; labels and file-system types come from the udev database,
//    mount points from mountinfo (a device's first mount of its whole file
//    system; the file-system type from there when udev has none).
//  - md arrays: an AppleRAIDMember below each member, one AppleRAIDSet (set
//    name, level raid1 → Mirror, raid0 → Stripe, linear → Concat, raidN →
//    "RAID N", status, member slots) above the array's media; device-mapper
//    devices: a LinuxStorageLayer below the media they are built from.
//  - on each whole disk's media: which of /, /boot (with /boot/efi), /usr and
//    /home it holds directly or through layers (each folder's own device:
//    stat, else the mount holding it; a mount below a folder is not the
//    folder), whether active swap lives on it, and the names of layers
//    stacked on it.
//  - the current directory's device: stat, else the mount holding it.
//
// This file builds the drives, their media and the layers' places in the
// tree; the entries for what lies around them are built by HostPCIEntries,
// HostUSBEntries, HostThunderbolt, HostRAIDEntries (md) and
// HostMapperEntries (device-mapper), all adding to one HostTreeEntries.
class HostDeviceTree final : public DeviceTree {
public:
    // Where the backend reads; tests point it at a copied tree.
    struct Roots {
        std::filesystem::path sys = "/sys";
        std::filesystem::path mountInfo = "/proc/self/mountinfo";
        std::filesystem::path swaps = "/proc/swaps";
        std::filesystem::path udevData = "/run/udev/data";
        // The process's own current directory when absent.
        std::optional<std::string> currentDirectory;
        // Which device a folder's file system lies on (stat); tests of a
        // copied tree answer from a table, or leave it empty to go by the
        // mount table alone.
        HostBlockLayout::PathDevice deviceOf = HostBlockLayout::statDevice;
    };

    HostDeviceTree() = default;
    explicit HostDeviceTree(Roots roots) : roots_(std::move(roots)) {}

    DeviceSnapshot snapshot() const override;

    const Roots& roots() const { return roots_; }

private:
    Roots roots_;
};

} // namespace Platform
