#include "Platform/devicetree/HostDeviceTree.h"

#include "Platform/devicetree/DeviceText.h"
#include "Platform/devicetree/HostBlockLayout.h"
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
using nlohmann::json;
using Kind = HostBlockLayout::Kind;

namespace {

constexpr std::size_t maxMountInfoBytes = 8u * 1024u * 1024u;
constexpr std::size_t maxUdevRecordBytes = 64u * 1024u;
constexpr std::size_t maxVpdPageBytes = 4096;

// Entry ids: a 64-bit FNV-1a hash of what identifies the object, so the same
// object gets the same id in every snapshot.
DeviceEntry::ID hashID(std::string_view key)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : key) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    hash &= 0x7FFFFFFFFFFFFFFFull;
    return hash == 0 ? 1 : hash;
}

bool isPCIAddress(std::string_view name)
{
    // dddd:bb:dd.f
    if (name.size() != 12 || name[4] != ':' || name[7] != ':' || name[10] != '.') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u}) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

bool startsWithNumbered(std::string_view name, std::string_view prefix)
{
    return name.size() > prefix.size() && name.starts_with(prefix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> plainText(const std::optional<std::string>& raw)
{
    if (!raw) return std::nullopt;
    auto text = plainDeviceText(*raw);
    if (text.empty()) return std::nullopt;
    return text;
}

std::string upper(std::string text)
{
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The device's folder and the folders above it, nearest first, up to <sys>/devices.
std::vector<fs::path> ancestry(const fs::path& device, const fs::path& sysReal)
{
    std::vector<fs::path> folders;
    const fs::path top = sysReal / "devices";
    for (fs::path at = device; !at.empty() && at != top && at != at.parent_path(); at = at.parent_path()) {
        if (at.lexically_relative(top).string().starts_with("..")) break;
        folders.push_back(at);
        if (folders.size() > 64) break;
    }
    return folders;
}

std::optional<fs::path> canonicalPath(const fs::path& path)
{
    std::error_code error;
    auto real = fs::canonical(path, error);
    if (error) return std::nullopt;
    return real;
}

json binaryPhandle(std::uint32_t phandle)
{
    return json::binary({static_cast<std::uint8_t>(phandle & 0xFF), static_cast<std::uint8_t>((phandle >> 8) & 0xFF),
                         static_cast<std::uint8_t>((phandle >> 16) & 0xFF),
                         static_cast<std::uint8_t>((phandle >> 24) & 0xFF)});
}

std::size_t commonComponents(const fs::path& a, const fs::path& b)
{
    std::size_t count = 0;
    auto i = a.begin();
    auto j = b.begin();
    for (; i != a.end() && j != b.end() && *i == *j; ++i, ++j) ++count;
    return count;
}

struct ThunderboltDomain {
    fs::path controller;   // the host interface's PCI function
    std::uint32_t phandle = 0;
    DeviceEntry::ID id = 0;
};

class Builder {
public:
    Builder(const HostDeviceTree::Roots& roots, const MountTable& mounts, const HostBlockLayout& devices)
        : roots_(roots), mounts_(mounts), devices_(devices)
    {
        std::error_code error;
        sysReal_ = fs::canonical(roots.sys, error);
        if (error) sysReal_ = roots.sys;
    }

    std::vector<DeviceEntry> build()
    {
        addThunderbolt();
        for (const auto& name : devices_.drives()) addDrive(*devices_.device(name));
        for (const auto& [name, device] : devices_.devices()) {
            if (device.kind == Kind::deviceMapper || device.kind == Kind::softwareRAID) addLayer(device, 0);
        }
        return std::move(entries_);
    }

private:
    const HostDeviceTree::Roots& roots_;
    const MountTable& mounts_;
    const HostBlockLayout& devices_;
    fs::path sysReal_;
    std::vector<DeviceEntry> entries_;
    std::map<std::string, DeviceEntry::ID> shared_;       // PCI, controller and USB entries by their folder
    std::map<std::string, DeviceEntry::ID> mediaByName_;  // media entries by device name
    std::set<std::string> layersDone_;
    std::vector<ThunderboltDomain> domains_;

    DeviceEntry::ID add(DeviceEntry entry)
    {
        while (std::any_of(entries_.begin(), entries_.end(), [&](const DeviceEntry& e) { return e.id == entry.id; })) {
            entry.id = hashID(std::to_string(entry.id) + "+");
        }
        const auto id = entry.id;
        entries_.push_back(std::move(entry));
        return id;
    }

    static DeviceEntry entry(std::string_view key, std::string className, std::vector<std::string> superclasses,
                             std::vector<DeviceEntry::ID> parents)
    {
        DeviceEntry made;
        made.id = hashID(key);
        made.className = std::move(className);
        made.superclasses = std::move(superclasses);
        made.parents = std::move(parents);
        return made;
    }

    UdevProperties udev(const HostBlockLayout::Device& device) const
    {
        if (!device.number || roots_.udevData.empty()) return {};
        const auto file = roots_.udevData / ("b" + std::to_string(device.number->first) + ":" +
                                             std::to_string(device.number->second));
        const auto text = SysfsValues::readFile(file, maxUdevRecordBytes);
        return text ? UdevProperties::parse(*text) : UdevProperties{};
    }

    // The disk-arbitration description of a device: label, mount point, kind.
    DiskDescription describe(const HostBlockLayout::Device& device, const UdevProperties& properties) const
    {
        DiskDescription description;
        description.volumeName = plainText(properties.label());
        description.volumeKind = plainText(properties.value("ID_FS_TYPE"));
        const MountTable::Mount* chosen = nullptr;
        for (const auto& mount : mounts_.mounts()) {
            const auto* mounted = devices_.mounted(mount);
            if (!mounted || mounted->name != device.name) continue;
            if (!chosen || (chosen->root != "/" && mount.root == "/")) chosen = &mount;
            if (chosen->root == "/") break;
        }
        if (chosen) {
            description.volumePath = chosen->mountPoint;
            if (!description.volumeKind && !chosen->fileSystem.empty()) description.volumeKind = chosen->fileSystem;
        }
        return description;
    }

    DeviceEntry::ID addMedia(const HostBlockLayout::Device& device, bool whole, std::optional<DeviceEntry::ID> parent,
                             const std::vector<DeviceEntry::ID>& moreParents = {})
    {
        auto media = entry("media:" + device.name + ":" + device.sequence, std::string(RegistryClass::media),
                           {std::string(RegistryClass::service)}, {});
        if (parent) media.parents.push_back(*parent);
        media.parents.insert(media.parents.end(), moreParents.begin(), moreParents.end());
        auto& properties = media.properties;
        properties[std::string(RegistryKey::bsdName)] = device.name;
        properties[std::string(RegistryKey::whole)] = whole;
        if (const auto sectors = SysfsValues::decimal(SysfsValues::readText(device.folder / "size").value_or(""))) {
            if (const auto bytes = Support::Numbers::checkedMultiply(*sectors, 512u);
                bytes && *bytes <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                properties[std::string(RegistryKey::size)] = static_cast<std::int64_t>(*bytes);
            }
        }
        const auto record = udev(device);
        if (!whole) {
            if (auto type = plainText(record.value("ID_PART_ENTRY_TYPE"))) {
                // GPT type GUIDs in capitals, as a Mac writes them; MBR types ("0xfd") as udev does.
                properties[std::string(RegistryKey::content)] = type->find('-') != std::string::npos ? upper(*type) : *type;
            }
        }
        media.disk = describe(device, record);
        const auto id = add(std::move(media));
        mediaByName_[device.name] = id;

        // A member of an md array that is not running is still a member.
        if (record.value("ID_FS_TYPE") == "linux_raid_member" && !hasRAIDHolder(device)) {
            auto member = entry("member:" + device.name + ":" + device.sequence, std::string(RegistryClass::raidMember),
                                {std::string(RegistryClass::service)}, {id});
            if (auto uuid = plainText(record.value("ID_FS_UUID"))) {
                member.properties[std::string(RegistryKey::raidSetUUID)] = *uuid;
            }
            add(std::move(member));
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

    // Thunderbolt domains (controllers) and their routers (switches).
    void addThunderbolt()
    {
        const fs::path bus = roots_.sys / "bus" / "thunderbolt" / "devices";
        const auto names = SysfsValues::folderNames(bus);
        std::map<unsigned, std::size_t> byIndex;
        for (const auto& name : names) {
            if (!startsWithNumbered(name, "domain")) continue;
            const auto index = SysfsValues::decimal(std::string_view(name).substr(6));
            const auto real = canonicalPath(bus / name);
            if (!index || *index > 0xFFFF || !real) continue;
            ThunderboltDomain domain;
            domain.controller = real->parent_path();
            domain.phandle = static_cast<std::uint32_t>(*index) + 1;
            auto controller = entry("tb-domain:" + real->string(), std::string(RegistryClass::thunderboltController),
                                    {std::string(RegistryClass::service)}, {});
            controller.properties[std::string(RegistryKey::phandle)] = binaryPhandle(domain.phandle);
            domain.id = add(std::move(controller));
            byIndex[static_cast<unsigned>(*index)] = domains_.size();
            domains_.push_back(std::move(domain));
        }
        for (const auto& name : names) {
            // Routers are "<domain>-<route>", the route in hexadecimal, one byte per hop.
            const auto dash = name.find('-');
            if (dash == std::string::npos || name.find_first_of(".:", dash) != std::string::npos) continue;
            const auto index = SysfsValues::decimal(std::string_view(name).substr(0, dash));
            const auto route = SysfsValues::hexadecimal(std::string_view(name).substr(dash + 1));
            if (!index || !route || !byIndex.contains(static_cast<unsigned>(*index))) continue;
            const auto& domain = domains_[byIndex.at(static_cast<unsigned>(*index))];
            int depth = 0;
            for (auto rest = *route; rest != 0; rest >>= 8) ++depth;
            const fs::path folder = bus / name;
            auto router = entry("tb-router:" + folder.string(), std::string(RegistryClass::thunderboltSwitch),
                                {std::string(RegistryClass::service)}, {domain.id});
            router.properties[std::string(RegistryKey::depth)] = depth;
            if (const auto version = thunderboltVersion(folder)) {
                router.properties[std::string(RegistryKey::thunderboltVersion)] = *version;
            }
            add(std::move(router));
        }
    }

    static std::optional<int> thunderboltVersion(const fs::path& router)
    {
        const auto generation = SysfsValues::decimal(SysfsValues::readText(router / "generation").value_or(""));
        if (!generation) return std::nullopt;
        if (*generation == 3) return 16;
        if (*generation == 4) {
            // USB4 version 2 (Thunderbolt 5) runs its lanes at 40 Gb/s.
            const auto speed = SysfsValues::readText(router / "rx_speed").value_or("");
            const auto gigabits = SysfsValues::decimal(speed.substr(0, speed.find_first_of(". ")));
            return gigabits && *gigabits >= 40 ? 64 : 32;
        }
        return std::nullopt;
    }

    std::optional<std::uint32_t> domainFor(const fs::path& pciFunction) const
    {
        const ThunderboltDomain* best = nullptr;
        std::size_t bestShared = 0;
        for (const auto& domain : domains_) {
            const auto shared = commonComponents(domain.controller, pciFunction);
            if (!best || shared > bestShared) {
                best = &domain;
                bestShared = shared;
            }
        }
        if (!best) return std::nullopt;
        return best->phandle;
    }

    struct Hardware {
        fs::path folder;                  // the disk's device (SCSI device, NVMe controller, card, virtio device)
        std::vector<fs::path> ancestry;   // folder and those above it, nearest first
        std::optional<fs::path> nvmeController;
    };

    Hardware hardware(const HostBlockLayout::Device& disk) const
    {
        Hardware found;
        auto device = canonicalPath(disk.folder / "device");
        if (device && device->filename().string().starts_with("nvme-subsys")) {
            // A multipath namespace: its controllers are listed in its subsystem.
            std::optional<fs::path> chosen;
            for (const auto& name : SysfsValues::folderNames(*device)) {
                if (!startsWithNumbered(name, "nvme")) continue;
                const auto controller = canonicalPath(*device / name);
                if (!controller) continue;
                const auto transport = SysfsValues::readText(*controller / "transport");
                if (!chosen || transport == "pcie") chosen = controller;
                if (transport == "pcie") break;
            }
            device = chosen;
        }
        if (!device) return found;
        found.folder = *device;
        found.ancestry = ancestry(*device, sysReal_);
        if (disk.name.starts_with("nvme")) found.nvmeController = *device;
        return found;
    }

    void addDrive(const HostBlockLayout::Device& disk)
    {
        const auto hw = hardware(disk);
        std::optional<fs::path> usbDevice;
        std::optional<fs::path> pciFunction;
        bool ata = false, sas = false, iscsi = false, virtio = false;
        for (const auto& folder : hw.ancestry) {
            const std::string name = folder.filename().string();
            if (!usbDevice && UsbLocation::fromDeviceName(name) && !pciFunction) usbDevice = folder;
            if (!pciFunction && isPCIAddress(name)) pciFunction = folder;
            if (startsWithNumbered(name, "ata")) ata = true;
            if (name.starts_with("end_device-")) sas = true;
            if (startsWithNumbered(name, "session")) iscsi = true;
            if (startsWithNumbered(name, "virtio")) virtio = true;
        }

        std::optional<std::string> interconnect;
        std::string location = "Internal";
        std::optional<std::string> model;
        std::optional<std::string> medium;
        bool smartCapable = false;
        const auto rotational = SysfsValues::readText(disk.folder / "queue" / "rotational");
        std::string deviceClass = "LinuxBlockDisk";

        if (usbDevice) {
            interconnect = "USB";
            location = "External";
            deviceClass = "LinuxSCSIDisk";
            model = plainText(SysfsValues::readText(hw.folder / "model"));
            if (auto ataModel = this->ataModel(hw.folder)) model = ataModel;
        } else if (hw.nvmeController) {
            deviceClass = "LinuxNVMeNamespace";
            const auto transport = SysfsValues::readText(*hw.nvmeController / "transport");
            // A namespace reached over a network or a loop target is not attached to this machine.
            interconnect = (!transport || *transport == "pcie") ? "PCI-Express" : "Virtual Interface";
            model = plainText(SysfsValues::readText(*hw.nvmeController / "model"));
            if (rotational == "0") medium = "Solid State";
            else if (rotational == "1") medium = "Rotational";
        } else if (disk.name.starts_with("mmcblk")) {
            deviceClass = "LinuxMMCCard";
            const auto type = SysfsValues::readText(hw.folder / "type");
            if (type == "SD") interconnect = "Secure Digital";
            else if (type == "MMC") interconnect = "eMMC";
            model = plainText(SysfsValues::readText(hw.folder / "name"));
            if (rotational == "0") medium = "Solid State";
        } else if (iscsi) {
            deviceClass = "LinuxSCSIDisk";
            interconnect = "Virtual Interface";
        } else if (disk.name.starts_with("sd") || ata || sas) {
            deviceClass = "LinuxSCSIDisk";
            interconnect = ata ? "SATA" : sas ? "SAS" : virtio ? "Virtio" : "SCSI";
            smartCapable = ata;
            model = plainText(SysfsValues::readText(hw.folder / "model"));
            if (auto ataModel = this->ataModel(hw.folder)) model = ataModel;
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
        bool external = false;
        if (pciFunction) {
            for (auto at = *pciFunction; isPCIAddress(at.filename().string()); at = at.parent_path()) {
                if (SysfsValues::readText(at / "removable") == "removable") external = true;
            }
            if (external && !usbDevice) location = "External";
        }

        std::optional<DeviceEntry::ID> above;
        if (usbDevice) {
            above = addUSBDevice(*usbDevice);
        } else if (hw.nvmeController) {
            if (pciFunction) above = addPCIFunction(*pciFunction, external);
            above = addNVMeController(*hw.nvmeController, above);
        }

        std::vector<DeviceEntry::ID> parents;
        if (above) parents.push_back(*above);
        auto storage = entry("bdev:" + disk.name + ":" + disk.sequence, deviceClass,
                             {std::string(RegistryClass::blockStorageDevice), std::string(RegistryClass::service)},
                             parents);
        json protocol = json::object();
        if (interconnect) protocol[std::string(RegistryKey::physicalInterconnect)] = *interconnect;
        protocol[std::string(RegistryKey::physicalInterconnectLocation)] = location;
        json characteristics = json::object();
        if (model) characteristics[std::string(RegistryKey::productName)] = *model;
        if (medium) characteristics[std::string(RegistryKey::mediumType)] = *medium;
        storage.properties[std::string(RegistryKey::protocolCharacteristics)] = std::move(protocol);
        storage.properties[std::string(RegistryKey::deviceCharacteristics)] = std::move(characteristics);
        if (smartCapable) storage.properties[std::string(RegistryKey::smartCapable)] = true;
        const auto storageID = add(std::move(storage));

        const auto driverID = add(entry("driver:" + disk.name + ":" + disk.sequence,
                                        std::string(RegistryClass::blockStorageDriver),
                                        {std::string(RegistryClass::service)}, {storageID}));

        const auto mediaID = addMedia(disk, true, driverID);
        auto& media = entries_.back().id == mediaID ? entries_.back() : entries_[indexOf(mediaID)];
        if (const auto blockSize = SysfsValues::decimal(
                SysfsValues::readText(disk.folder / "queue" / "logical_block_size").value_or(""));
            blockSize && *blockSize >= 512 && *blockSize <= (1u << 20) && (*blockSize & (*blockSize - 1)) == 0) {
            media.properties[std::string(RegistryKey::preferredBlockSize)] = *blockSize;
        }
        const auto use = devices_.systemUse(disk.name);
        media.properties[std::string(RegistryKey::heldSystemFolders)] =
            json(std::vector<std::string>(use.folders.begin(), use.folders.end()));
        media.properties[std::string(RegistryKey::holdsActiveSwap)] = use.activeSwap;
        media.properties[std::string(RegistryKey::stackedLayers)] = json(use.layers);

        for (const auto& partition : disk.partitions) addMedia(*devices_.device(partition), false, mediaID);
    }

    std::size_t indexOf(DeviceEntry::ID id) const
    {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].id == id) return i;
        }
        return 0;
    }

    std::optional<std::string> ataModel(const fs::path& scsiDevice) const
    {
        const auto page = SysfsValues::readFile(scsiDevice / "vpd_pg89", maxVpdPageBytes);
        if (!page) return std::nullopt;
        return ScsiVpdPages::ataModel(*page);
    }

    DeviceEntry::ID addUSBDevice(const fs::path& folder)
    {
        const auto busNumber = SysfsValues::readText(folder / "busnum").value_or("");
        const auto deviceNumber = SysfsValues::readText(folder / "devnum").value_or("");
        // The device number changes whenever the device is attached again, so the id does too.
        const std::string key = "usb:" + folder.string() + ":" + busNumber + ":" + deviceNumber;
        if (const auto found = shared_.find(key); found != shared_.end()) return found->second;
        auto device = entry(key, std::string(RegistryClass::usbHostDevice), {std::string(RegistryClass::service)}, {});
        auto& properties = device.properties;
        const auto id16 = [&](const char* file) -> std::optional<std::uint64_t> {
            const auto value = SysfsValues::hexadecimal(SysfsValues::readText(folder / file).value_or(""));
            if (value && *value <= 0xFFFF) return value;
            return std::nullopt;
        };
        if (const auto vendor = id16("idVendor")) properties[std::string(RegistryKey::idVendor)] = *vendor;
        if (const auto product = id16("idProduct")) properties[std::string(RegistryKey::idProduct)] = *product;
        if (const auto speed = SysfsValues::usbBitsPerSecond(SysfsValues::readText(folder / "speed").value_or(""))) {
            properties[std::string(RegistryKey::usbLinkSpeed)] = *speed;
        }
        if (const auto location = UsbLocation::fromDeviceName(folder.filename().string())) {
            if (const auto id = location->locationID(); id != 0) properties[std::string(RegistryKey::locationID)] = id;
        }
        if (auto name = plainText(SysfsValues::readText(folder / "product"))) {
            properties[std::string(RegistryKey::usbProductName)] = *name;
        }
        if (auto name = plainText(SysfsValues::readText(folder / "manufacturer"))) {
            properties[std::string(RegistryKey::usbVendorName)] = *name;
        }
        const auto id = add(std::move(device));
        shared_[key] = id;
        return id;
    }

    DeviceEntry::ID addPCIFunction(const fs::path& folder, bool external)
    {
        const std::string key = "pci:" + folder.string();
        if (const auto found = shared_.find(key); found != shared_.end()) return found->second;
        auto function = entry(key, std::string(RegistryClass::pciDevice), {std::string(RegistryClass::service)}, {});
        auto& properties = function.properties;
        const auto speed = [&](const char* file) {
            return SysfsValues::pcieSpeedCode(SysfsValues::readText(folder / file).value_or(""));
        };
        const auto width = [&](const char* file) -> std::optional<std::uint64_t> {
            const auto lanes = SysfsValues::decimal(SysfsValues::readText(folder / file).value_or(""));
            if (lanes && *lanes >= 1 && *lanes <= 32) return lanes;
            return std::nullopt;
        };
        const auto currentSpeed = speed("current_link_speed");
        const auto currentWidth = width("current_link_width");
        if (currentSpeed && currentWidth) {
            properties[std::string(RegistryKey::pcieLinkSpeedCode)] = *currentSpeed;
            properties[std::string(RegistryKey::pcieLinkWidth)] = *currentWidth;
        }
        const auto maxSpeed = speed("max_link_speed");
        const auto maxWidth = width("max_link_width");
        if (maxSpeed && maxWidth) {
            properties[std::string(RegistryKey::pcieMaxLinkSpeedCode)] = *maxSpeed;
            properties[std::string(RegistryKey::pcieMaxLinkWidth)] = *maxWidth;
        }
        if (external) {
            if (const auto phandle = domainFor(folder)) properties[std::string(RegistryKey::acioParent)] = binaryPhandle(*phandle);
        }
        const auto id = add(std::move(function));
        shared_[key] = id;
        return id;
    }

    DeviceEntry::ID addNVMeController(const fs::path& folder, std::optional<DeviceEntry::ID> parent)
    {
        const std::string key = "nvme:" + folder.string();
        if (const auto found = shared_.find(key); found != shared_.end()) return found->second;
        std::vector<DeviceEntry::ID> parents;
        if (parent) parents.push_back(*parent);
        auto controller = entry(key, std::string(RegistryClass::nvmeController), {std::string(RegistryClass::service)},
                                parents);
        controller.properties[std::string(RegistryKey::nvmeSMARTCapable)] = true;
        const auto id = add(std::move(controller));
        shared_[key] = id;
        return id;
    }

    // A device-mapper or md device, after the devices it is built from.
    void addLayer(const HostBlockLayout::Device& layer, int depth)
    {
        if (depth > HostBlockLayout::maxLayerDepth || layersDone_.contains(layer.name)) return;
        layersDone_.insert(layer.name);
        std::vector<std::string> slaves;
        for (const auto& slave : layer.slaves) {
            const auto* device = devices_.device(slave);
            if (!device) continue;
            if (device->kind == Kind::deviceMapper || device->kind == Kind::softwareRAID) addLayer(*device, depth + 1);
            if (mediaByName_.contains(slave)) slaves.push_back(slave);
        }
        if (slaves.empty()) return; // built on nothing that is in the tree (loop devices, say)

        DeviceEntry::ID top = 0;
        if (layer.kind == Kind::softwareRAID) {
            top = addRAIDSet(layer, slaves);
        } else {
            std::vector<DeviceEntry::ID> parents;
            for (const auto& slave : slaves) parents.push_back(mediaByName_.at(slave));
            auto mapper = entry("layer:" + layer.name + ":" + layer.sequence, std::string(RegistryClass::layer),
                                {std::string(RegistryClass::service)}, parents);
            if (auto name = plainText(SysfsValues::readText(layer.folder / "dm" / "name"))) {
                mapper.properties["Mapper Name"] = *name;
            }
            if (auto uuid = SysfsValues::readText(layer.folder / "dm" / "uuid")) {
                const auto dash = uuid->find('-');
                if (dash != std::string::npos && dash > 0) mapper.properties["Mapper Kind"] = plainDeviceText(uuid->substr(0, dash));
            }
            top = add(std::move(mapper));
        }
        const auto mediaID = addMedia(layer, false, top);
        for (const auto& partition : layer.partitions) addMedia(*devices_.device(partition), false, mediaID);
    }

    DeviceEntry::ID addRAIDSet(const HostBlockLayout::Device& array, const std::vector<std::string>& slaves)
    {
        const fs::path md = array.folder / "md";
        const auto record = udev(array);
        const std::string uuid = plainText(record.value("MD_UUID")).value_or("md:" + array.name);

        std::vector<DeviceEntry::ID> members;
        for (const auto& slave : slaves) {
            auto member = entry("member:" + slave + ":" + array.name + ":" + array.sequence,
                                std::string(RegistryClass::raidMember), {std::string(RegistryClass::service)},
                                {mediaByName_.at(slave)});
            member.properties[std::string(RegistryKey::raidSetUUID)] = uuid;
            if (auto status = memberStatus(md / ("dev-" + slave))) {
                member.properties[std::string(RegistryKey::raidMemberStatus)] = *status;
            }
            members.push_back(add(std::move(member)));
        }

        auto set = entry("set:" + array.name + ":" + array.sequence, std::string(RegistryClass::raidSet),
                         {std::string(RegistryClass::blockStorageDevice), std::string(RegistryClass::service)}, members);
        auto& properties = set.properties;
        properties[std::string(RegistryKey::raidSetUUID)] = uuid;
        std::optional<std::string> name = plainText(record.value("MD_DEVNAME"));
        if (!name) {
            if (auto full = plainText(record.value("MD_NAME"))) name = full->substr(full->rfind(':') + 1);
        }
        if (name && !name->empty()) properties[std::string(RegistryKey::raidSetName)] = *name;
        const auto level = SysfsValues::readText(md / "level");
        if (level && !level->empty()) properties[std::string(RegistryKey::raidLevelName)] = levelName(*level);
        if (auto status = setStatus(md)) properties[std::string(RegistryKey::raidSetStatus)] = *status;

        json slots = json::array();
        if (const auto disks = SysfsValues::decimal(SysfsValues::readText(md / "raid_disks").value_or(""));
            disks && *disks <= 256) {
            for (std::uint64_t slot = 0; slot < *disks; ++slot) {
                std::error_code error;
                const auto target = fs::read_symlink(md / ("rd" + std::to_string(slot)), error);
                std::string member = error ? std::string() : target.filename().string();
                if (member.starts_with("dev-")) member.erase(0, 4);
                slots.push_back(member);
            }
        } else {
            for (const auto& slave : array.slaves) slots.push_back(slave);
        }
        properties[std::string(RegistryKey::raidMembers)] = std::move(slots);
        return add(std::move(set));
    }

    static std::string levelName(const std::string& level)
    {
        if (level == "raid1") return "Mirror";
        if (level == "raid0") return "Stripe";
        if (level == "linear") return "Concat";
        if (level.starts_with("raid") && level.size() > 4 &&
            std::all_of(level.begin() + 4, level.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return "RAID " + level.substr(4);
        }
        return plainDeviceText(level);
    }

    static std::optional<std::string> setStatus(const fs::path& md)
    {
        const auto state = SysfsValues::readText(md / "array_state");
        if (!state) return std::nullopt;
        if (*state == "inactive" || *state == "clear" || *state == "suspended") return std::string("Offline");
        static const std::set<std::string> running{"clean", "active", "active-idle", "readonly", "read-auto",
                                                   "write-pending"};
        if (!running.contains(*state)) return std::nullopt;
        const auto degraded = SysfsValues::decimal(SysfsValues::readText(md / "degraded").value_or(""));
        return std::string(degraded && *degraded > 0 ? "Degraded" : "Online");
    }

    static std::optional<std::string> memberStatus(const fs::path& member)
    {
        const auto state = SysfsValues::readText(member / "state");
        if (!state) return std::nullopt;
        std::set<std::string> flags;
        for (std::size_t at = 0; at <= state->size();) {
            const auto comma = state->find(',', at);
            const auto end = comma == std::string::npos ? state->size() : comma;
            flags.insert(state->substr(at, end - at));
            at = end + 1;
        }
        if (flags.contains("faulty")) return std::string("Failed");
        if (flags.contains("in_sync")) return std::string("Online");
        if (flags.contains("spare")) {
            // A spare given a slot is being rebuilt into the array.
            const auto slot = SysfsValues::decimal(SysfsValues::readText(member / "slot").value_or(""));
            return std::string(slot ? "Rebuilding" : "Spare");
        }
        return std::nullopt;
    }
};

} // namespace

DeviceSnapshot HostDeviceTree::snapshot() const
{
    const auto mountText = SysfsValues::readFile(roots_.mountInfo, maxMountInfoBytes);
    const auto mounts = MountTable::parse(mountText.value_or(""));
    const auto swapText = SysfsValues::readFile(roots_.swaps, maxMountInfoBytes);
    const auto swaps = SwapTable::parse(swapText.value_or(""));
    const auto devices = HostBlockLayout::scan(roots_.sys, mounts, swaps);

    DeviceSnapshot::FileSystemFacts facts;
    if (roots_.currentDirectory) {
        facts.currentDirectory = roots_.currentDirectory;
    } else {
        std::error_code error;
        auto here = fs::current_path(error);
        if (!error) facts.currentDirectory = here.string();
    }
    if (facts.currentDirectory) {
        if (const auto* mount = mounts.holding(*facts.currentDirectory)) {
            const auto* device = devices.mounted(*mount);
            facts.currentDirectoryFrom = device ? "/dev/" + device->name : mount->source;
        }
    }

    Builder builder(roots_, mounts, devices);
    return DeviceSnapshot(builder.build(), std::move(facts), MountConventions::host());
}

} // namespace Platform
