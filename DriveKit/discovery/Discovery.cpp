/*
 * Turns a snapshot of the device tree into drives with their transport, link, volumes and what the
 * running system keeps on them. For a listing, each whole media entry goes through makeDrive,
 * which drops containers, RAID sets, disk images and virtual disks, works out the transport and
 * link, and takes volumes and RAID facts from mediaFacts. The member functions take a snapshot per
 * call and pass it to the static ones, so one result rests on one state of the tree. Most missing
 * properties fall back to empty, zero or unset, but without a disk name or a storage device above
 * it an entry is no drive.
 */
#include "DriveKit/discovery/Discovery.h"

#include "DriveKit/discovery/Registry.h"
#include "DriveKit/text/DriveKitText.h"
#include "Platform/devicetree/RegistryNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <set>

namespace DriveKit {

namespace RegistryClass = Platform::RegistryClass;
namespace RegistryKey = Platform::RegistryKey;
using Platform::DeviceEntry;
using Platform::DeviceSnapshot;

namespace {

// The facts of a disk's protocol and device characteristics.
struct Characteristics {
    std::string interconnect;          // "" when missing or not text
    std::string location;              // "" when missing or not text
    std::string model;                 // trimmed; "" when missing
    std::optional<std::string> medium; // "Solid State", "Rotational", …
};

std::string trimmedWhiteSpace(std::string_view text)
{
    // Takes unsigned char because std::isspace is undefined for negative values, which a plain
    // char can hold for bytes from 0x80 up.
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

std::string textIn(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    // The type is tested first because get<std::string> throws on anything else; a number under
    // the key counts as missing.
    if (found == object.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

Characteristics characteristics(const DeviceSnapshot& tree, const DeviceEntry& device)
{
    // Stands in for absent or malformed dictionaries, so the lookups below need no null checks. It
    // is static because the pointers refer to it, and it is never changed.
    static const nlohmann::json empty = nlohmann::json::object();
    // The protocol facts are searched for through the tree, starting at the device; the medium and
    // the product name are read from the device's own entry alone.
    const auto* protocol = registrySearchProperty(tree, device, RegistryKey::protocolCharacteristics);
    if (!protocol || !protocol->is_object()) protocol = &empty;
    const auto* deviceFacts = device.property(RegistryKey::deviceCharacteristics);
    if (!deviceFacts || !deviceFacts->is_object()) deviceFacts = &empty;

    Characteristics facts;
    facts.interconnect = textIn(*protocol, RegistryKey::physicalInterconnect);
    facts.location = textIn(*protocol, RegistryKey::physicalInterconnectLocation);
    facts.model = trimmedWhiteSpace(textIn(*deviceFacts, RegistryKey::productName));
    if (const auto found = deviceFacts->find(RegistryKey::mediumType); found != deviceFacts->end() && found->is_string()) {
        facts.medium = found->get<std::string>();
    }
    return facts;
}

std::vector<std::string> texts(const DeviceEntry& entry, std::string_view key)
{
    std::vector<std::string> found;
    const auto* value = entry.property(key);
    if (!value || !value->is_array()) return found;
    for (const auto& item : *value) {
        // All or nothing: a single item that isn't text discards the ones already collected, so
        // ["a", 3] gives an empty list.
        if (!item.is_string()) return {};
        found.push_back(item.get<std::string>());
    }
    return found;
}

std::optional<int> smallInt(std::optional<std::int64_t> value)
{
    // Bounds the value before the cast to int: 0 and 4096 pass, -1 and 4097 become unset.
    if (!value || *value < 0 || *value > 4096) return std::nullopt;
    return static_cast<int>(*value);
}

// The link of the nearest PCI Express entry above the media: the raw registers
// a Mac publishes, or the speed codes and widths the Linux host publishes.
std::optional<LinkInfo> pcieLink(const DeviceSnapshot& tree, const DeviceEntry& media,
                                 std::optional<LinkInfo::Tunnel> tunnel)
{
    // Begins at the media's parent and stops at the first entry that publishes a numeric link
    // status or speed code. Going on would describe the link of a bridge or port further up. An
    // entry that has both forms is read from its raw registers.
    for (const DeviceEntry* at = tree.parent(media); at; at = tree.parent(*at)) {
        const auto* status = at->property(RegistryKey::pcieLinkStatus);
        if (status && status->is_number()) {
            return LinkInfo::pcie(registryIntProperty(*at, RegistryKey::pcieLinkStatus).value_or(0),
                                  registryIntProperty(*at, RegistryKey::pcieLinkCapabilities), tunnel);
        }
        const auto* speed = at->property(RegistryKey::pcieLinkSpeedCode);
        if (speed && speed->is_number()) {
            const auto code = smallInt(registryIntProperty(*at, RegistryKey::pcieLinkSpeedCode));
            const auto width = smallInt(registryIntProperty(*at, RegistryKey::pcieLinkWidth));
            // Unusable numbers on the nearest entry end the search; the next entry up would
            // describe a different link.
            if (!code || !width) return std::nullopt;
            std::optional<LinkInfo::PCIeLink> capable;
            const auto maxCode = smallInt(registryIntProperty(*at, RegistryKey::pcieMaxLinkSpeedCode));
            const auto maxWidth = smallInt(registryIntProperty(*at, RegistryKey::pcieMaxLinkWidth));
            // The capability needs both halves. With only a maximum speed code the current link is
            // still returned, just without anything to compare it with.
            if (maxCode && maxWidth) capable = LinkInfo::PCIeLink{*maxCode, *maxWidth};
            return LinkInfo::pcie(LinkInfo::PCIeLink{*code, *width}, capable, tunnel);
        }
    }
    return std::nullopt;
}

// Whether an entry below a whole disk also lies on another whole disk: going
// up every parent line (a layer has one per device it is built from), each
// line ends at the first whole disk it meets.
bool liesOnOtherDisks(const DeviceSnapshot& tree, const DeviceEntry& entry, const DeviceEntry& whole)
{
    // Walks upward with an explicit stack. For a logical volume built from sda1 and sdb1, asked
    // about sda, one line ends at sda and is dropped, the other reaches sdb and gives true. The
    // seen set keeps a layer that several lines share from being walked twice.
    std::vector<const DeviceEntry*> next{&entry};
    std::set<DeviceEntry::ID> seen{entry.id};
    while (!next.empty()) {
        const DeviceEntry* at = next.back();
        next.pop_back();
        // The starting entry is exempt: a layer that is flagged as whole itself would otherwise
        // count as another disk before its parents were looked at.
        if (at != &entry && registryFlag(*at, RegistryKey::whole)) {
            if (at->id != whole.id) return true;
            continue;
        }
        for (const auto parentID : at->parents) {
            const auto* parent = tree.entry(parentID);
            if (parent && seen.insert(parent->id).second) next.push_back(parent);
        }
    }
    return false;
}

} // namespace

std::vector<Drive> Discovery::allDrives() const { return allDrives(tree_.snapshot()); }

std::vector<Drive> Discovery::externalDrives() const
{
    auto drives = allDrives();
    // The transport alone decides here, not isInternal, so a built-in card reader's card stays in
    // the list.
    std::erase_if(drives, [](const Drive& drive) { return drive.transport == Transport::internalNVMe; });
    return drives;
}

std::optional<Drive> Discovery::drive(std::string_view bsdName) const { return drive(tree_.snapshot(), bsdName); }

std::vector<Drive> Discovery::allDrives(const DeviceSnapshot& tree)
{
    std::vector<Drive> drives;
    for (const auto* media : tree.matching(RegistryClass::media)) {
        if (!registryFlag(*media, RegistryKey::whole)) continue;
        if (auto drive = makeDrive(tree, *media)) drives.push_back(std::move(*drive));
    }
    // Puts disk2 before disk10; names that compare as equal keep their order in the tree.
    std::stable_sort(drives.begin(), drives.end(),
                     [](const Drive& a, const Drive& b) { return bsdNameLess(a.bsdName, b.bsdName); });
    return drives;
}

std::optional<Drive> Discovery::drive(const DeviceSnapshot& tree, std::string_view bsdName)
{
    // The whole flag isn't tested here as it is in the listing. A partition's name is turned away
    // by makeDrive instead, through its parent.
    const auto* service = tree.matchingBSDName(bsdName);
    if (!service) return std::nullopt;
    return makeDrive(tree, *service);
}

// Only a disk's whole media directly below its block storage driver is a
// drive, and only when the disk is not a container's, a RAID set's, a disk
// image's or a virtual one.
std::optional<Drive> Discovery::makeDrive(const DeviceSnapshot& tree, const DeviceEntry& media)
{
    auto bsdName = registryTextProperty(media, RegistryKey::bsdName);
    if (!bsdName) return std::nullopt;
    const auto* device = registryAncestor(tree, media, RegistryClass::blockStorageDevice);
    if (!device) return std::nullopt;
    // Matched anywhere in the class name, so one that merely contains "APFS" is ruled out too.
    for (const std::string_view marker : {"AppleRAID", "HDIX", "APFS", "DiskImage"}) {
        if (device->className.find(marker) != std::string::npos) return std::nullopt;
    }
    // The storage device above may be any number of levels up, so the direct parent is tested as
    // well. This is what stops a partition, whose parent is not the driver, from passing as a
    // drive of its own.
    const auto* parent = tree.parent(media);
    if (!parent || !parent->conformsTo(RegistryClass::blockStorageDriver)) return std::nullopt;
    const auto facts = characteristics(tree, *device);
    if (facts.interconnect == "Virtual Interface" || facts.location == "Disk Image") return std::nullopt;

    Transport transport = Transport::other;
    std::optional<USBInfo> usb;
    std::optional<LinkInfo> link;
    // The order of these tests matters: a USB device above the media wins over the interconnect,
    // so an NVMe drive in a USB enclosure is a USB drive. An interconnect of "USB" without such an
    // entry still sets the transport, but leaves the USB details unset.
    if (const auto* usbDevice = registryAncestor(tree, media, RegistryClass::usbHostDevice)) {
        transport = Transport::usb;
        if (const auto speed = registryIntProperty(*usbDevice, RegistryKey::usbLinkSpeed); speed && *speed > 0) {
            link = LinkInfo::usb(*speed);
        }
        USBInfo info;
        info.vendorID = registryIntProperty(*usbDevice, RegistryKey::idVendor).value_or(0);
        info.productID = registryIntProperty(*usbDevice, RegistryKey::idProduct).value_or(0);
        info.locationID = registryIntProperty(*usbDevice, RegistryKey::locationID).value_or(0);
        info.productName = registryTextProperty(*usbDevice, RegistryKey::usbProductName);
        info.vendorName = registryTextProperty(*usbDevice, RegistryKey::usbVendorName);
        info.registryID = usbDevice->id;
        usb = std::move(info);
    } else if (facts.interconnect == "USB") {
        transport = Transport::usb;
    } else if (facts.interconnect == "PCI-Express" || facts.interconnect == "Apple Fabric" || hasNVMeSMART(tree, media)) {
        // Only the exact text "Internal" makes the drive internal; a missing location counts as
        // external.
        transport = facts.location == "Internal" ? Transport::internalNVMe : Transport::externalNVMe;
    } else if (facts.interconnect == "Secure Digital") {
        transport = Transport::sdCard;
    }

    // A card reader may itself sit on PCI Express, and that link would be the reader's, not the SD
    // card's.
    if (facts.interconnect != "Secure Digital" && !link) {
        std::optional<LinkInfo::Tunnel> tunnel;
        // A tunnel is looked for only with external NVMe drives; for the others pcieLink gets
        // none.
        if (transport == Transport::externalNVMe) tunnel = thunderboltTunnel(tree, media);
        link = pcieLink(tree, media, tunnel);
    }

    // A local despite the trailing underscore: the plain name belongs to the parameter.
    auto media_ = mediaFacts(tree, media);
    const auto& fileSystem = tree.fileSystem();
    const auto& conventions = tree.conventions();
    std::int64_t sizeBytes = registryIntProperty(media, RegistryKey::size).value_or(0);
    if (sizeBytes < 0) sizeBytes = 0;
    std::optional<int> blockSize;
    // The range is tested before the cast; zero, negative values and those above the largest int
    // leave the block size unset.
    if (const auto preferred = registryIntProperty(media, RegistryKey::preferredBlockSize);
        preferred && *preferred > 0 && *preferred <= std::numeric_limits<int>::max()) {
        blockSize = static_cast<int>(*preferred);
    }

    // The model comes from the device characteristics, then the USB product name, then a fixed
    // text. The first is already trimmed, so a name of blanks counts as empty. This has to run
    // before usb is moved into the drive.
    std::string model = facts.model;
    if (model.empty() && usb && usb->productName && !usb->productName->empty()) model = *usb->productName;
    if (model.empty()) model = text("Unknown drive");

    // The current directory lies on a volume when its path lies below the
    // volume's mount point, or when the file system holding it is the
    // volume's (reached through a bind mount or a second mount elsewhere).
    bool hostsCurrentDirectory = media_.raidHostsCWD;
    bool hostsBootVolume = false;
    const auto currentDevice = currentDirectoryDevice(tree);
    for (const auto& volume : media_.volumes) {
        if (!volume.mountPoint) continue;
        // A boot volume sets its own flag and skips the test below: nearly any current directory
        // lies below "/", so the match would say nothing about this drive.
        if (conventions.isBootVolume(*volume.mountPoint)) {
            hostsBootVolume = true;
            continue;
        }
        if ((fileSystem.currentDirectory &&
             Platform::MountConventions::lies(*fileSystem.currentDirectory, *volume.mountPoint)) ||
            currentDevice == volume.bsdName) {
            hostsCurrentDirectory = true;
        }
    }

    Drive drive;
    drive.bsdName = std::move(*bsdName);
    drive.model = std::move(model);
    drive.sizeBytes = sizeBytes;
    drive.transport = transport;
    // Any medium text other than "Solid State" gives false; without a text the field keeps its
    // initial value.
    if (facts.medium) drive.isSolidState = *facts.medium == "Solid State";
    drive.usb = std::move(usb);
    drive.link = std::move(link);
    // Moved only after the loop above, which reads the mount points and names of these volumes.
    drive.volumes = std::move(media_.volumes);
    drive.isRAIDMember = media_.isRAIDMember;
    drive.raid = std::move(media_.raid);
    drive.blockSize = blockSize;
    drive.onAppleFabric = facts.interconnect == "Apple Fabric";
    // Inside the computer and not removable: a card in a built-in reader and
    // a drive below a USB device come and go whatever their port says.
    drive.isInternal = facts.location == "Internal" && transport != Transport::sdCard && transport != Transport::usb;
    drive.hostsCurrentDirectory = hostsCurrentDirectory;

    // The Linux host also says what the running system keeps on the disk
    // through layers stacked on it, which its volumes alone may not show.
    for (auto& folder : texts(media, RegistryKey::heldSystemFolders)) {
        // A boot folder held through stacked layers sets the boot flag and is left out of
        // heldSystemFolders, so the two never report the same folder.
        if (conventions.isBootVolume(folder)) hostsBootVolume = true;
        else drive.heldSystemFolders.push_back(std::move(folder));
    }
    drive.holdsActiveSwap = registryFlag(media, RegistryKey::holdsActiveSwap);
    drive.stackedLayers = texts(media, RegistryKey::stackedLayers);
    // Assigned last because both the volumes and the held folders can set it.
    drive.hostsBootVolume = hostsBootVolume;
    return drive;
}

Discovery::MediaFacts Discovery::mediaFacts(const DeviceSnapshot& tree, const DeviceEntry& media)
{
    MediaFacts facts;
    // The whole disk is looked at first: a disk formatted without a partition
    // table is itself the volume (and may be mounted at "/").
    std::vector<const DeviceEntry*> entries{&media};
    const auto below = registryDescendants(tree, media);
    entries.insert(entries.end(), below.begin(), below.end());
    for (const auto* entry : entries) {
        if (entry->conformsTo(RegistryClass::raidMember)) {
            facts.isRAIDMember = true;
            // The first member entry that yields a RAID description keeps its place; later members
            // only confirm the flag.
            if (!facts.raid) {
                if (const auto uuid = registryTextProperty(*entry, RegistryKey::raidSetUUID)) {
                    facts.raid = raidInfo(tree, *uuid, registryTextProperty(*entry, RegistryKey::raidMemberStatus));
                }
            }
        }
        if (entry->conformsTo(RegistryClass::media)) {
            // Membership also follows from the partition's content type alone. In that case
            // isRAIDMember can be true while raid stays unset, so readers must not assume that the
            // two go together.
            if (const auto content = registryTextProperty(*entry, RegistryKey::content);
                content && raidContentHints().contains(*content)) {
                facts.isRAIDMember = true;
            }
            if (auto name = registryTextProperty(*entry, RegistryKey::bsdName)) {
                // Media without a volume name and a mount point, such as an unformatted partition,
                // give no volume and are passed over.
                if (auto found = volume(std::move(*name), entry->disk, *entry)) {
                    found->alsoOnOtherDisks = liesOnOtherDisks(tree, *entry, media);
                    facts.volumes.push_back(std::move(*found));
                }
            }
        }
    }
    // Runs after the loop because it needs the final flag; for a disk that is no RAID member the
    // current directory isn't looked up at all.
    facts.raidHostsCWD = facts.isRAIDMember && currentDirectoryIsOnAppleRAID(tree);
    return facts;
}

std::optional<Volume> Discovery::volume(std::string bsdName, const std::optional<Platform::DiskDescription>& description,
                                        const DeviceEntry& entry)
{
    if (!description) return std::nullopt;
    // Either fact is enough: a named volume that isn't mounted is listed with no mount point, and
    // a mounted one without a name is listed too.
    if (!description->volumeName && !description->volumePath) return std::nullopt;
    Volume volume;
    volume.bsdName = std::move(bsdName);
    volume.name = description->volumeName;
    volume.mountPoint = description->volumePath;
    volume.fileSystem = description->volumeKind;
    volume.roles = texts(entry, RegistryKey::role);
    return volume;
}

bool Discovery::hasNVMeSMART(const DeviceSnapshot& tree, const DeviceEntry& entry)
{
    const auto* value = registrySearchProperty(tree, entry, RegistryKey::nvmeSMARTCapable);
    // The type is tested before get<bool>, which throws on other types; a number 1 therefore
    // counts as no.
    return value && value->is_boolean() && value->get<bool>();
}

bool Discovery::hasATASMART(const DeviceSnapshot& tree, const DeviceEntry& entry)
{
    const auto* value = registrySearchProperty(tree, entry, RegistryKey::smartCapable);
    // Same rule as for NVMe: only a real boolean true counts, and a missing property means no.
    return value && value->is_boolean() && value->get<bool>();
}

// Orders names as people read them, without regard to case and with digit runs compared by value.
// The runs are never converted to integers, so their length can't cause an overflow.
bool Discovery::bsdNameLess(std::string_view a, std::string_view b)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t endA = i, endB = j;
            while (endA < a.size() && digit(a[endA])) ++endA;
            while (endB < b.size() && digit(b[endB])) ++endB;
            // Leading zeros are cut from both runs, but the last digit stays, so "000" becomes "0"
            // and "disk007" ranks equal to "disk7".
            auto runA = a.substr(i, endA - i);
            auto runB = b.substr(j, endB - j);
            while (runA.size() > 1 && runA.front() == '0') runA.remove_prefix(1);
            while (runB.size() > 1 && runB.front() == '0') runB.remove_prefix(1);
            // Without leading zeros the longer run is the larger number: for "disk2" and "disk10"
            // the lengths are 1 and 2, so disk2 comes first. Only runs of equal length are
            // compared as text, where digit order equals numeric order.
            if (runA.size() != runB.size()) return runA.size() < runB.size();
            if (runA != runB) return runA < runB;
            i = endA;
            j = endB;
            continue;
        }
        // A digit facing a letter ends up here too and is compared by character code. The cast
        // keeps std::tolower defined for bytes from 0x80 up.
        const auto ca = std::tolower(static_cast<unsigned char>(a[i]));
        const auto cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // One name has run out, so the one with less left comes first: "disk1" has 0 characters left
    // against 2 in "disk1s1". Names equal up to here give false both ways, as sorting requires.
    return (a.size() - i) < (b.size() - j);
}

} // namespace DriveKit
