/*
 * Describes software arrays as member entries below their media and a set entry below those
 * members. addSet must add the members first, because the set takes their IDs as its parents, and
 * it writes the same uuid into both so they can be matched. States, level and slots come from the
 * array's md folder in sysfs, names and uuid from the udev record. addIdleMember adds a member
 * alone, with no set and no status.
 */
#include "Platform/devicetree/HostRAIDEntries.h"

#include "Platform/devicetree/DeviceText.h"
#include "Platform/devicetree/RegistryNames.h"
#include "Platform/devicetree/SysfsValues.h"

#include <algorithm>
#include <set>

namespace Platform::HostRAIDEntries {

namespace fs = std::filesystem;

namespace {

// A running array is "Online" unless its degraded count is above 0: "clean" with 1 gives
// "Degraded". An unreadable count reads as "Online", and a state in neither list gives no status.
std::optional<std::string> arrayStatus(const fs::path& md)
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

std::optional<std::string> slotStatus(const fs::path& member)
{
    const auto state = SysfsValues::readText(member / "state");
    if (!state) return std::nullopt;
    std::set<std::string> flags;
    // Splits the comma-separated flags so they are compared as whole words. The last piece sets at
    // to size + 1, which ends the loop; empty text yields one empty flag that matches nothing.
    for (std::size_t at = 0; at <= state->size();) {
        const auto comma = state->find(',', at);
        const auto end = comma == std::string::npos ? state->size() : comma;
        flags.insert(state->substr(at, end - at));
        at = end + 1;
    }
    // The order decides when several flags are set: "faulty" wins over "in_sync", and that over
    // "spare".
    if (flags.contains("faulty")) return std::string("Failed");
    if (flags.contains("in_sync")) return std::string("Online");
    if (flags.contains("spare")) {
        // A spare given a slot is being rebuilt into the array.
        const auto slot = SysfsValues::decimal(SysfsValues::readText(member / "slot").value_or(""));
        return std::string(slot ? "Rebuilding" : "Spare");
    }
    return std::nullopt;
}

} // namespace

std::string levelName(const std::string& level)
{
    if (level == "raid1") return "Mirror";
    if (level == "raid0") return "Stripe";
    if (level == "linear") return "Concat";
    // Raid1 and raid0 have already returned, so "raid10" becomes "RAID 10" here. The size test
    // keeps a bare "raid" out, since all_of is true for an empty range.
    if (level.starts_with("raid") && level.size() > 4 &&
        std::all_of(level.begin() + 4, level.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return "RAID " + level.substr(4);
    }
    return plainDeviceText(level);
}

DeviceEntry::ID addSet(HostTreeEntries& entries, const HostBlockLayout::Device& array, const UdevProperties& record,
                       const std::vector<Member>& members)
{
    const fs::path md = array.folder / "md";
    // Without a recorded uuid, the array's name stands in, such as "md:md0", so members and set
    // still carry the same value.
    const std::string uuid = nonEmptyDeviceText(record.value("MD_UUID")).value_or("md:" + array.name);

    std::vector<DeviceEntry::ID> memberIDs;
    for (const auto& slave : members) {
        auto member = HostTreeEntries::make("member:" + slave.name + ":" + array.name + ":" + array.sequence,
                                            RegistryClass::raidMember, {RegistryClass::service}, {slave.media});
        member.properties[std::string(RegistryKey::raidSetUUID)] = uuid;
        if (auto status = slotStatus(md / ("dev-" + slave.name))) {
            member.properties[std::string(RegistryKey::raidMemberStatus)] = *status;
        }
        memberIDs.push_back(entries.add(std::move(member)));
    }

    auto set = HostTreeEntries::make("set:" + array.name + ":" + array.sequence, RegistryClass::raidSet,
                                     {RegistryClass::blockStorageDevice, RegistryClass::service}, memberIDs);
    auto& properties = set.properties;
    properties[std::string(RegistryKey::raidSetUUID)] = uuid;
    std::optional<std::string> name = nonEmptyDeviceText(record.value("MD_DEVNAME"));
    if (!name) {
        // "host:data" gives "data". Without a colon, rfind returns npos and adding 1 wraps to 0,
        // keeping the whole name. A trailing colon leaves an empty name, which is not stored.
        if (auto full = nonEmptyDeviceText(record.value("MD_NAME"))) name = full->substr(full->rfind(':') + 1);
    }
    if (name && !name->empty()) properties[std::string(RegistryKey::raidSetName)] = *name;
    const auto level = SysfsValues::readText(md / "level");
    if (level && !level->empty()) properties[std::string(RegistryKey::raidLevelName)] = levelName(*level);
    if (auto status = arrayStatus(md)) properties[std::string(RegistryKey::raidSetStatus)] = *status;

    nlohmann::json slots = nlohmann::json::array();
    if (const auto disks = SysfsValues::decimal(SysfsValues::readText(md / "raid_disks").value_or(""));
        disks && *disks <= 256) {
        for (std::uint64_t slot = 0; slot < *disks; ++slot) {
            std::error_code error;
            const auto target = fs::read_symlink(md / ("rd" + std::to_string(slot)), error);
            // The position in the list is the slot number, so a slot whose link cannot be read
            // keeps an empty string. With three slots and no rd1, the list is "sda1", "", "sdc1".
            std::string member = error ? std::string() : target.filename().string();
            if (member.starts_with("dev-")) member.erase(0, 4);
            slots.push_back(member);
        }
    } else {
        // With an unreadable count or one above 256, the array's slaves are listed instead, and a
        // position no longer tells the slot.
        for (const auto& slave : array.slaves) slots.push_back(slave);
    }
    properties[std::string(RegistryKey::raidMembers)] = std::move(slots);
    return entries.add(std::move(set));
}

void addIdleMember(HostTreeEntries& entries, const HostBlockLayout::Device& device, const UdevProperties& record,
                   DeviceEntry::ID media)
{
    auto member = HostTreeEntries::make("member:" + device.name + ":" + device.sequence, RegistryClass::raidMember,
                                        {RegistryClass::service}, {media});
    // No array is known here to name a substitute, so a member without a recorded uuid carries
    // none.
    if (auto uuid = nonEmptyDeviceText(record.value("ID_FS_UUID"))) {
        member.properties[std::string(RegistryKey::raidSetUUID)] = *uuid;
    }
    entries.add(std::move(member));
}

} // namespace Platform::HostRAIDEntries
