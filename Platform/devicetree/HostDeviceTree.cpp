/*
 * Reads the mount and swap tables, lets HostBlockLayout classify the block devices, and turns the
 * result into registry entries that make up one DeviceSnapshot. TreeBuilder adds entries strictly
 * from the top down, because the snapshot drops a parent that does not come earlier: Thunderbolt
 * first, then each drive with its bus, storage, driver and media entries, and last the layers.
 * mediaByName_ links these stages, since addMedia records each media entry there and addLayer
 * finds its parents in it. Facts that cannot be read are left out and do not stop the build.
 */
#include "Platform/devicetree/HostDeviceTree.h"

#include "Platform/blockdevice/BlockDevice.h"
#include "Platform/devicetree/DeviceText.h"
#include "Platform/devicetree/HostBlockLayout.h"
#include "Platform/devicetree/HostMapperEntries.h"
#include "Platform/devicetree/HostPCIEntries.h"
#include "Platform/devicetree/HostRAIDEntries.h"
#include "Platform/devicetree/HostThunderbolt.h"
#include "Platform/devicetree/HostTreeEntries.h"
#include "Platform/devicetree/HostUSBEntries.h"
#include "Platform/devicetree/RegistryNames.h"
#include "Platform/devicetree/ScsiVpdPages.h"
#include "Platform/devicetree/SysfsValues.h"
#include "Platform/devicetree/UdevProperties.h"
#include "Platform/devicetree/UsbLocation.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace Platform {

namespace fs = std::filesystem;
using Kind = HostBlockLayout::Kind;

namespace {

// Bounds the read of the swap table as well as that of the mount table.
constexpr std::size_t maxMountInfoBytes = 8u * 1024u * 1024u;
constexpr std::size_t maxUdevRecordBytes = 64u * 1024u;
constexpr std::size_t maxVpdPageBytes = 4096;

std::string upperCase(std::string text)
{
    // The cast matters because toupper is undefined for negative values, which a char above 0x7F
    // can have.
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The device's folder and the folders above it, nearest first, up to <sys>/devices.
std::vector<fs::path> ancestry(const fs::path& device, const fs::path& sysReal)
{
    // The comparison is by path text, so both arguments must already be resolved. A device outside
    // <sys>/devices gives an empty list, and the drive then shows no bus facts; the cap of 64
    // bounds the walk.
    std::vector<fs::path> folders;
    const fs::path top = sysReal / "devices";
    for (fs::path at = device; !at.empty() && at != top && at != at.parent_path(); at = at.parent_path()) {
        if (at.lexically_relative(top).string().starts_with("..")) break;
        folders.push_back(at);
        if (folders.size() > 64) break;
    }
    return folders;
}

// Builds the drives, their media and the layers stacked on them; the PCI,
// USB, Thunderbolt, md and device-mapper entries come from their own builders.
class TreeBuilder {
public:
    TreeBuilder(const HostDeviceTree::Roots& roots, const MountTable& mounts, const HostBlockLayout& devices)
        : roots_(roots), mounts_(mounts), devices_(devices)
    {
        // Falls back to the path as given when it cannot be resolved, so building goes on.
        sysReal_ = SysfsValues::resolved(roots.sys).value_or(roots.sys);
    }

    std::vector<DeviceEntry> build()
    {
        // Thunderbolt comes first because addDrive asks it for the domain of an external NVMe
        // drive. Drives come before layers because addLayer skips any device that has no media
        // entry yet.
        thunderbolt_ = HostThunderbolt::add(entries_, roots_.sys);
        for (const auto& name : devices_.drives()) addDrive(*devices_.device(name));
        for (const auto& [name, device] : devices_.devices()) {
            if (device.kind == Kind::deviceMapper || device.kind == Kind::softwareRAID) addLayer(device, 0);
        }
        return entries_.take();
    }

private:
    // The builder keeps references, so the roots, mount table and layout must outlive it;
    // snapshot() holds all three until build() returns.
    const HostDeviceTree::Roots& roots_;
    const MountTable& mounts_;
    const HostBlockLayout& devices_;
    fs::path sysReal_;
    HostTreeEntries entries_;
    HostThunderbolt thunderbolt_;
    std::map<std::string, DeviceEntry::ID> mediaByName_; // media entries by device name
    // Names of layers already begun, which both prevents double entries and ends a loop of layers.
    std::set<std::string> layersDone_;

    UdevProperties udev(const HostBlockLayout::Device& device) const
    {
        if (!device.number || roots_.udevData.empty()) return {};
        // udev names its records by type and number: a block device numbered 8:1 has its record in
        // "b8:1". Without a number or a udev folder the properties are empty, and so are the facts
        // taken from them.
        const auto file = roots_.udevData / ("b" + std::to_string(device.number->first) + ":" +
                                             std::to_string(device.number->second));
        const auto text = SysfsValues::readFile(file, maxUdevRecordBytes);
        return text ? UdevProperties::parse(*text) : UdevProperties{};
    }

    // The disk-arbitration description of a device: label, mount point, kind.
    DiskDescription describe(const HostBlockLayout::Device& device, const UdevProperties& properties) const
    {
        DiskDescription description;
        description.volumeName = nonEmptyDeviceText(properties.label());
        description.volumeKind = nonEmptyDeviceText(properties.value("ID_FS_TYPE"));
        const MountTable::Mount* chosen = nullptr;
        for (const auto& mount : mounts_.mounts()) {
            const auto* mounted = devices_.mounted(mount);
            if (!mounted || mounted->name != device.name) continue;
            // A mount whose root is "/" shows the whole file system and wins over one showing only
            // a part, such as a bind mount. With root "/data" at /srv listed before root "/" at
            // /mnt, the path becomes /mnt. If there are only partial mounts, the first one stays.
            if (!chosen || (chosen->root != "/" && mount.root == "/")) chosen = &mount;
            if (chosen->root == "/") break;
        }
        if (chosen) {
            description.volumePath = chosen->mountPoint;
            // udev's type is preferred; the mount table's type fills in only when udev gives none.
            if (!description.volumeKind && !chosen->fileSystem.empty()) description.volumeKind = chosen->fileSystem;
        }
        return description;
    }

    DeviceEntry::ID addMedia(const HostBlockLayout::Device& device, bool whole, std::optional<DeviceEntry::ID> parent)
    {
        std::vector<DeviceEntry::ID> parents;
        if (parent) parents.push_back(*parent);
        // The sequence sets a disk apart from a later one that gets the same name, as after a
        // stick is swapped. It is empty where the kernel has no diskseq, and the key then rests on
        // the name alone.
        auto media = HostTreeEntries::make("media:" + device.name + ":" + device.sequence, RegistryClass::media,
                                           {RegistryClass::service}, std::move(parents));
        auto& properties = media.properties;
        properties[std::string(RegistryKey::bsdName)] = device.name;
        properties[std::string(RegistryKey::whole)] = whole;
        // sysfs counts size in 512-byte sectors whatever the disk's own block size: 1000215216
        // sectors are 512110190592 bytes. A product that overflows or does not fit a signed 64-bit
        // value leaves the size out.
        if (const auto sectors = SysfsValues::decimal(SysfsValues::readText(device.folder / "size").value_or(""))) {
            if (const auto bytes = Support::Numbers::checkedMultiply(*sectors, 512u);
                bytes && *bytes <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                properties[std::string(RegistryKey::size)] = static_cast<std::int64_t>(*bytes);
            }
        }
        const auto record = udev(device);
        if (!whole) {
            if (auto type = nonEmptyDeviceText(record.value("ID_PART_ENTRY_TYPE"))) {
                // GPT type GUIDs in capitals, as a Mac writes them; MBR types ("0xfd") as udev does.
                properties[std::string(RegistryKey::content)] = type->find('-') != std::string::npos ? upperCase(*type) : *type;
            }
        }
        media.disk = describe(device, record);
        const auto id = entries_.add(std::move(media));
        mediaByName_[device.name] = id;

        // Added after the media entry because it needs that entry's id. A member that md already
        // holds is left to addLayer, which passes it to addSet along with the rest of its set.
        if (record.value("ID_FS_TYPE") == "linux_raid_member" && !hasRAIDHolder(device)) {
            HostRAIDEntries::addIdleMember(entries_, device, record, id);
        }
        return id;
    }

    bool hasRAIDHolder(const HostBlockLayout::Device& device) const
    {
        return std::any_of(device.holders.begin(), device.holders.end(), [&](const std::string& holder) {
            const auto* layer = devices_.device(holder);
            return layer && layer->kind == Kind::softwareRAID;
        });
    }

    struct Hardware {
        fs::path folder;                  // the disk's device (SCSI device, NVMe controller, card, virtio device)
        std::vector<fs::path> ancestry;   // folder and those above it, nearest first
        std::optional<fs::path> nvmeController;
    };

    Hardware hardware(const HostBlockLayout::Device& disk) const
    {
        Hardware found;
        auto device = SysfsValues::resolved(disk.folder / "device");
        if (device && device->filename().string().starts_with("nvme-subsys")) {
            // A multipath namespace: its controllers are listed in its subsystem.
            std::optional<fs::path> chosen;
            // A PCIe controller wins over the others, and otherwise the first that resolves is
            // kept. With nvme0 on tcp and nvme1 on pcie, nvme0 is chosen first and then replaced
            // by nvme1, which ends the search.
            for (const auto& name : SysfsValues::folderNames(*device)) {
                if (!SysfsValues::isNumbered(name, "nvme")) continue;
                const auto controller = SysfsValues::resolved(*device / name);
                if (!controller) continue;
                const auto transport = SysfsValues::readText(*controller / "transport");
                if (!chosen || transport == "pcie") chosen = controller;
                if (transport == "pcie") break;
            }
            device = chosen;
        }
        // Without a device folder the result stays empty; the drive is still added, classified by
        // its name alone.
        if (!device) return found;
        found.folder = *device;
        found.ancestry = ancestry(*device, sysReal_);
        // For NVMe the device folder is the controller itself, so both fields hold the same path.
        if (disk.name.starts_with("nvme")) found.nvmeController = *device;
        return found;
    }

    std::optional<std::string> ataModel(const fs::path& scsiDevice) const
    {
        const auto page = SysfsValues::readFile(scsiDevice / "vpd_pg89", maxVpdPageBytes);
        if (!page) return std::nullopt;
        return ScsiVpdPages::ataModel(*page);
    }

    void addDrive(const HostBlockLayout::Device& disk)
    {
        const auto hw = hardware(disk);
        std::optional<fs::path> usbDevice;
        std::optional<fs::path> pciFunction;
        bool ata = false, sas = false, iscsi = false, virtio = false;
        // Walks from the disk upwards, so the first match is the nearest: the USB device itself,
        // not the hub above it, and the PCI function that drives the disk, not a bridge further
        // up. A USB name counts only below that function. From 1-2:1.0/host6/... the walk meets
        // 1-2, then usb1, then 0000:00:14.0.
        for (const auto& folder : hw.ancestry) {
            const std::string name = folder.filename().string();
            if (!usbDevice && UsbLocation::fromDeviceName(name) && !pciFunction) usbDevice = folder;
            if (!pciFunction && HostPCIEntries::isAddress(name)) pciFunction = folder;
            if (SysfsValues::isNumbered(name, "ata")) ata = true;
            if (name.starts_with("end_device-")) sas = true;
            if (SysfsValues::isNumbered(name, "session")) iscsi = true;
            if (SysfsValues::isNumbered(name, "virtio")) virtio = true;
        }

        // What no branch below sets stays absent, so an unknown interconnect, model or medium is
        // not reported. The location alone has a default.
        std::optional<std::string> interconnect;
        std::string location = "Internal";
        std::optional<std::string> model;
        std::optional<std::string> medium;
        bool smartCapable = false;
        const auto rotational = SysfsValues::readText(disk.folder / "queue" / "rotational");
        std::string deviceClass = "LinuxBlockDisk";

        // The order of the branches matters: USB and iSCSI disks are also named sd*, so both must
        // be recognised before the general SCSI branch.
        if (usbDevice) {
            interconnect = "USB";
            location = "External";
            deviceClass = "LinuxSCSIDisk";
            model = nonEmptyDeviceText(SysfsValues::readText(hw.folder / "model"));
            // The SCSI model field has room for 16 characters, while the ATA page can carry the
            // longer model of the disk behind the bridge, so that one replaces it when present.
            if (auto ataModel = this->ataModel(hw.folder)) model = ataModel;
        } else if (hw.nvmeController) {
            deviceClass = "LinuxNVMeNamespace";
            const auto transport = SysfsValues::readText(*hw.nvmeController / "transport");
            // A namespace reached over a network or a loop target is not attached to this machine.
            interconnect = (!transport || *transport == "pcie") ? "PCI-Express" : "Virtual Interface";
            model = nonEmptyDeviceText(SysfsValues::readText(*hw.nvmeController / "model"));
            if (rotational == "0") medium = "Solid State";
            else if (rotational == "1") medium = "Rotational";
        } else if (disk.name.starts_with("mmcblk")) {
            deviceClass = "LinuxMMCCard";
            const auto type = SysfsValues::readText(hw.folder / "type");
            // A type other than these two leaves the interconnect absent.
            if (type == "SD") interconnect = "Secure Digital";
            else if (type == "MMC") interconnect = "eMMC";
            model = nonEmptyDeviceText(SysfsValues::readText(hw.folder / "name"));
            if (rotational == "0") medium = "Solid State";
        } else if (iscsi) {
            deviceClass = "LinuxSCSIDisk";
            interconnect = "Virtual Interface";
        } else if (disk.name.starts_with("sd") || ata || sas) {
            deviceClass = "LinuxSCSIDisk";
            // ATA is tested first because libata disks appear as SCSI disks. "Virtio" here means a
            // SCSI disk behind a virtio controller; plain virtio disks have a branch of their own.
            // Of all the branches, only this one can set smartCapable, and only for ATA.
            interconnect = ata ? "SATA" : sas ? "SAS" : virtio ? "Virtio" : "SCSI";
            smartCapable = ata;
            model = nonEmptyDeviceText(SysfsValues::readText(hw.folder / "model"));
            if (auto ataModel = this->ataModel(hw.folder)) model = ataModel;
            // The medium comes from the disk's own page here, not from queue/rotational as for
            // NVMe. A missing page or one that reports nothing leaves it absent.
            if (const auto page = SysfsValues::readFile(hw.folder / "vpd_pgb1", maxVpdPageBytes)) {
                switch (ScsiVpdPages::mediumRotation(*page)) {
                case ScsiVpdPages::MediumRotation::solidState: medium = "Solid State"; break;
                case ScsiVpdPages::MediumRotation::rotating: medium = "Rotational"; break;
                case ScsiVpdPages::MediumRotation::notReported: break;
                }
            }
        } else if (virtio || disk.name.starts_with("vd")) {
            deviceClass = "LinuxVirtioDisk";
            interconnect = "Virtio";
        } else if (disk.name.starts_with("xvd")) {
            interconnect = "Xen";
        }

        // Behind a port the kernel marks removable the PCI path leaves the machine (Thunderbolt, USB4).
        const bool external = pciFunction && HostPCIEntries::isBehindRemovablePort(*pciFunction);
        // A USB disk is already external, whatever kind of port its controller sits behind.
        if (external && !usbDevice) location = "External";

        // The entries above the disk go in before it. Disks that are neither USB nor NVMe get
        // none, so their storage entry is a root of the tree.
        std::optional<DeviceEntry::ID> above;
        if (usbDevice) {
            above = HostUSBEntries::addDevice(entries_, *usbDevice);
        } else if (hw.nvmeController) {
            if (pciFunction) {
                const auto domain = external ? thunderbolt_.domainFor(*pciFunction) : std::nullopt;
                above = HostPCIEntries::addFunction(entries_, *pciFunction, domain);
            }
            // `above` may still be empty, as for a controller reached over a network, and the
            // controller is then added without a PCI parent.
            above = HostPCIEntries::addNVMeController(entries_, *hw.nvmeController, above);
        }

        std::vector<DeviceEntry::ID> parents;
        if (above) parents.push_back(*above);
        auto storage = HostTreeEntries::make("bdev:" + disk.name + ":" + disk.sequence, deviceClass,
                                             {RegistryClass::blockStorageDevice, RegistryClass::service}, parents);
        // The location is always written, whereas the interconnect is written only when known, so
        // readers must expect the key to be missing.
        nlohmann::json protocol = nlohmann::json::object();
        if (interconnect) protocol[std::string(RegistryKey::physicalInterconnect)] = *interconnect;
        protocol[std::string(RegistryKey::physicalInterconnectLocation)] = location;
        nlohmann::json characteristics = nlohmann::json::object();
        if (model) characteristics[std::string(RegistryKey::productName)] = *model;
        if (medium) characteristics[std::string(RegistryKey::mediumType)] = *medium;
        storage.properties[std::string(RegistryKey::protocolCharacteristics)] = std::move(protocol);
        storage.properties[std::string(RegistryKey::deviceCharacteristics)] = std::move(characteristics);
        if (smartCapable) storage.properties[std::string(RegistryKey::smartCapable)] = true;
        const auto storageID = entries_.add(std::move(storage));

        const auto driverID = entries_.add(HostTreeEntries::make("driver:" + disk.name + ":" + disk.sequence,
                                                                 RegistryClass::blockStorageDriver,
                                                                 {RegistryClass::service}, {storageID}));

        const auto mediaID = addMedia(disk, true, driverID);
        // addMedia hands back an id because it may add a second entry for an idle RAID member.
        // This reference is last used before the loop below adds more entries.
        auto& media = entries_.at(mediaID);
        if (const auto blockSize = SysfsValues::decimal(
                SysfsValues::readText(disk.folder / "queue" / "logical_block_size").value_or(""));
            blockSize && BlockDevice::isUsableBlockSize(*blockSize)) {
            media.properties[std::string(RegistryKey::preferredBlockSize)] = *blockSize;
        }
        // These facts are set on a drive's whole-disk media only; partitions and layers do not
        // carry them. Empty lists and false are written too, so the keys are present even on an
        // unused drive.
        const auto use = devices_.systemUse(disk.name);
        media.properties[std::string(RegistryKey::heldSystemFolders)] =
            nlohmann::json(std::vector<std::string>(use.folders.begin(), use.folders.end()));
        media.properties[std::string(RegistryKey::holdsActiveSwap)] = use.activeSwap;
        media.properties[std::string(RegistryKey::stackedLayers)] = nlohmann::json(use.layers);

        // Partitions hang from the whole disk's media entry, not from the driver. The pointer is
        // valid because scan stores a device for each partition name it lists.
        for (const auto& partition : disk.partitions) addMedia(*devices_.device(partition), false, mediaID);
    }

    // A device-mapper or md device, after the devices it is built from.
    void addLayer(const HostBlockLayout::Device& layer, int depth)
    {
        // Marking the layer before descending ends a loop in sysfs and makes the later call from
        // build() do nothing. The descent is needed because build() goes by name: dm-0 on top of
        // md0 comes first, yet md0 must be added before it.
        if (depth > HostBlockLayout::maxLayerDepth || layersDone_.contains(layer.name)) return;
        layersDone_.insert(layer.name);
        std::vector<std::string> slaves;
        for (const auto& slave : layer.slaves) {
            const auto* device = devices_.device(slave);
            if (!device) continue;
            if (device->kind == Kind::deviceMapper || device->kind == Kind::softwareRAID) addLayer(*device, depth + 1);
            // This test must follow the call above, which is what gives a lower layer its media
            // entry. Slaves without one are dropped, and the layer is still added if at least one
            // remains.
            if (mediaByName_.contains(slave)) slaves.push_back(slave);
        }
        if (slaves.empty()) return; // built on nothing that is in the tree (loop devices, say)

        DeviceEntry::ID top = 0;
        if (layer.kind == Kind::softwareRAID) {
            std::vector<HostRAIDEntries::Member> members;
            for (const auto& slave : slaves) members.push_back({slave, mediaByName_.at(slave)});
            top = HostRAIDEntries::addSet(entries_, layer, udev(layer), members);
        } else {
            std::vector<DeviceEntry::ID> builtOn;
            for (const auto& slave : slaves) builtOn.push_back(mediaByName_.at(slave));
            top = HostMapperEntries::addLayer(entries_, layer, std::move(builtOn));
        }
        // Layer media are not marked whole, so a reader looking for whole disks finds the drives
        // beneath them instead.
        const auto mediaID = addMedia(layer, false, top);
        for (const auto& partition : layer.partitions) addMedia(*devices_.device(partition), false, mediaID);
    }
};

} // namespace

DeviceSnapshot HostDeviceTree::snapshot() const
{
    // An unreadable table is parsed as empty text, so the devices are still listed, without the
    // mount points or swap areas it would have given.
    const auto mountText = SysfsValues::readFile(roots_.mountInfo, maxMountInfoBytes);
    const auto mounts = MountTable::parse(mountText.value_or(""));
    const auto swapText = SysfsValues::readFile(roots_.swaps, maxMountInfoBytes);
    const auto swaps = SwapTable::parse(swapText.value_or(""));
    const auto devices = HostBlockLayout::scan(roots_.sys, mounts, swaps, roots_.deviceOf);

    DeviceSnapshot::FileSystemFacts facts;
    // A directory set in the roots replaces the process's own, which is asked for only when none
    // is set.
    if (roots_.currentDirectory) {
        facts.currentDirectory = roots_.currentDirectory;
    } else {
        std::error_code error;
        auto here = fs::current_path(error);
        if (!error) facts.currentDirectory = here.string();
    }
    if (facts.currentDirectory) {
        // The block device is preferred because a mount's source may be another name for it, such
        // as /dev/mapper/<name>, which becomes "/dev/dm-0" here. If neither a device nor a mount
        // is found, the fact stays absent.
        if (const auto* device = devices.holding(*facts.currentDirectory, mounts, roots_.deviceOf)) {
            facts.currentDirectoryFrom = "/dev/" + device->name;
        } else if (const auto* mount = mounts.holding(*facts.currentDirectory)) {
            facts.currentDirectoryFrom = mount->source; // "overlay", "tmpfs", a network share
        }
    }

    // The builder serves one snapshot: build() takes the entries out of it, and each call of
    // snapshot() reads the system again and makes a new one.
    TreeBuilder builder(roots_, mounts, devices);
    return DeviceSnapshot(builder.build(), std::move(facts), MountConventions::host());
}

} // namespace Platform
