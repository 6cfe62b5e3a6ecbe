#pragma once

#include "Platform/devicetree/DeviceEntry.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The entries the host backend builds for one snapshot, in registry order,
// each with an id that stays the same between snapshots while the object it
// stands for stays attached. Internal to the host backend: the builders of
// PCI, USB, Thunderbolt, md and device-mapper entries all add here.
class HostTreeEntries {
public:
    // An entry whose id is made from `key`, what identifies the object.
    static DeviceEntry make(std::string_view key, std::string_view className,
                            std::vector<std::string_view> superclasses, std::vector<DeviceEntry::ID> parents);

    // Adds the entry, moving its id on when another entry already has it.
    DeviceEntry::ID add(DeviceEntry entry);
    // The entry added with that id; it must have been added.
    DeviceEntry& at(DeviceEntry::ID id);

    // Entries shared by several disks (a PCI function, a controller, a USB
    // device) are added once and found again by their key.
    std::optional<DeviceEntry::ID> shared(const std::string& key) const;
    DeviceEntry::ID addShared(const std::string& key, DeviceEntry entry);

    std::vector<DeviceEntry> take() { return std::move(entries_); }

private:
    std::vector<DeviceEntry> entries_;
    std::map<DeviceEntry::ID, std::size_t> index_;
    std::map<std::string, DeviceEntry::ID> shared_;
};

} // namespace Platform
