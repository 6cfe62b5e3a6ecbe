// Discovery's longer walks: software RAID sets and Thunderbolt tunnels.

#include "DriveKit/discovery/Discovery.h"
#include "DriveKit/discovery/Registry.h"
#include "Platform/devicetree/RegistryNames.h"

#include <nlohmann/json.hpp>

namespace DriveKit {

namespace RegistryClass = Platform::RegistryClass;
namespace RegistryKey = Platform::RegistryKey;
using Platform::DeviceEntry;
using Platform::DeviceSnapshot;

// The set is built on the first call, and the reference stays valid after that. The transparent
// comparator lets a string_view be looked up without building a string. Matching is exact: "0xfd"
// is found, "0xFD" is not.
const std::set<std::string, std::less<>>& Discovery::raidContentHints()
{
    static const std::set<std::string, std::less<>> hints{
        "Apple_RAID",
        "52414944-0000-11AA-AA11-00306543ECAC",
        "Apple_RAID_Offline",
        "52414944-5F4F-11AA-AA11-00306543ECAC",
        "A19D880F-05FC-4D3B-A006-743F0F84911E", // Linux RAID partition (GPT)
        "0xfd",                                 // Linux RAID autodetect (MBR)
    };
    return hints;
}

std::optional<RAIDInfo> Discovery::raidInfo(const DeviceSnapshot& tree, std::string_view setUUID,
                                            const std::optional<std::string>& memberStatus)
{
    for (const auto* set : tree.matching(RegistryClass::raidSet)) {
        // A set without a UUID gives an empty optional, which differs from every text, so it is
        // skipped even when setUUID is empty.
        if (registryTextProperty(*set, RegistryKey::raidSetUUID) != setUUID) continue;
        std::optional<std::string> setBSDName;
        // The first media entry below the set that has a BSD name supplies it. When none has, the
        // set is still described, only without that name.
        for (const auto* below : registryDescendants(tree, *set)) {
            if (!below->conformsTo(RegistryClass::media)) continue;
            if (auto name = registryTextProperty(*below, RegistryKey::bsdName)) {
                setBSDName = std::move(name);
                break;
            }
        }
        return raidInfo(*set, memberStatus, setBSDName);
    }
    return std::nullopt;
}

RAIDInfo Discovery::raidInfo(const DeviceEntry& set, const std::optional<std::string>& memberStatus,
                             const std::optional<std::string>& setBSDName)
{
    RAIDInfo info;
    info.setName = registryTextProperty(set, RegistryKey::raidSetName).value_or("RAID set");
    info.level = registryTextProperty(set, RegistryKey::raidLevelName).value_or("RAID");
    info.status = registryTextProperty(set, RegistryKey::raidSetStatus).value_or("Unknown");
    // A member without a status of its own takes the set's, which may itself be the fallback
    // "Unknown".
    info.memberStatus = memberStatus ? *memberStatus : info.status;
    const auto* members = set.property(RegistryKey::raidMembers);
    info.memberCount = members && members->is_array() ? static_cast<std::int64_t>(members->size()) : 0;
    info.setBSDName = setBSDName;
    return info;
}

std::optional<std::string> Discovery::currentDirectoryDevice(const DeviceSnapshot& tree)
{
    const auto& from = tree.fileSystem().currentDirectoryFrom;
    if (!from) return std::nullopt;
    std::string name = *from;
    // Each pass searches from the start again, so text that closes up into another "/dev/" goes
    // too. "/dev/disk5s1" becomes "disk5s1"; a name without that part is unchanged.
    for (auto at = name.find("/dev/"); at != std::string::npos; at = name.find("/dev/")) name.erase(at, 5);
    return name;
}

bool Discovery::currentDirectoryIsOnAppleRAID(const DeviceSnapshot& tree)
{
    const auto name = currentDirectoryDevice(tree);
    if (!name) return true; // where the current directory lies cannot be told: count it as on the set
    const auto* service = tree.matchingBSDName(*name);
    // A known device that the tree does not hold counts as off the set, unlike an unknown device
    // above.
    if (!service) return false;
    const auto* device = registryAncestor(tree, *service, RegistryClass::blockStorageDevice);
    if (!device) return false;
    return device->className.find("AppleRAID") != std::string::npos;
}

// Climbs from the media entry to the first entry naming its controller, then looks for routers
// below an entry carrying that same handle. The lowest version among them decides, whatever their
// order: versions 32 and 16 give 16.
LinkInfo::Tunnel Discovery::thunderboltTunnel(const DeviceSnapshot& tree, const DeviceEntry& media)
{
    const DeviceEntry* port = &media;
    while (port && !port->property(RegistryKey::acioParent)) port = tree.parent(*port);
    if (!port) return LinkInfo::Tunnel::unknown;
    const auto controller = phandle(*port->property(RegistryKey::acioParent));
    if (!controller) return LinkInfo::Tunnel::unknown;

    std::optional<std::int64_t> smallest;
    for (const auto* router : tree.matching(RegistryClass::thunderboltSwitch)) {
        const auto depth = registryIntProperty(*router, RegistryKey::depth);
        const auto version = registryIntProperty(*router, RegistryKey::thunderboltVersion);
        if (!depth || *depth < 1 || !version) continue; // the controller's own router is passed over
        for (const DeviceEntry* at = router; at; at = tree.parent(*at)) {
            const auto* own = at->property(RegistryKey::phandle);
            // The controller holds a value here, so a handle that cannot be decoded compares
            // unequal and the climb goes on.
            if (own && phandle(*own) == controller) {
                if (!smallest || *version < *smallest) smallest = *version;
                break;
            }
        }
    }
    return tunnelFromThunderboltVersion(smallest);
}

std::optional<std::uint32_t> Discovery::phandle(const nlohmann::json& value)
{
    if (!value.is_binary()) return std::nullopt;
    const auto& bytes = value.get_binary();
    if (bytes.size() < 4) return std::nullopt;
    // Bytes 01 02 00 00 give 0x0201, or 513, and later bytes are ignored. Each byte is widened
    // before its shift, because 0x80 or more moved up 24 places does not fit a signed int.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

} // namespace DriveKit
