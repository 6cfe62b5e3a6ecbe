/*
 * Indexes a list of device entries once, at construction, and answers all lookups from that index.
 * Entries stay in the order given, and both the id index and the child lists hold positions in
 * that list. The pointers handed out lead into the snapshot's own data, so they must not outlive
 * it.
 */
#include "Platform/devicetree/DeviceSnapshot.h"

#include "Platform/devicetree/RegistryNames.h"

#include <algorithm>

namespace Platform {

DeviceSnapshot::DeviceSnapshot(std::vector<DeviceEntry> entries, FileSystemFacts facts, MountConventions conventions)
{
    auto data = std::make_shared<Data>();
    data->facts = std::move(facts);
    data->conventions = conventions;
    data->entries.reserve(entries.size());
    for (auto& entry : entries) {
        // Id 0 and repeated ids are dropped; the first entry with an id wins.
        if (entry.id == 0 || data->index.contains(entry.id)) continue;
        // Only entries already taken in count as parents, so links to unknown, later or the same
        // entry are removed. This also rules out cycles, which the downward walk in
        // `wholeDisksAtUSBLocation` needs in order to end.
        std::erase_if(entry.parents, [&](DeviceEntry::ID parent) { return !data->index.contains(parent); });
        data->index.emplace(entry.id, data->entries.size());
        data->entries.push_back(std::move(entry));
    }
    data->children.resize(data->entries.size());
    for (std::size_t i = 0; i < data->entries.size(); ++i) {
        for (const auto parentID : data->entries[i].parents) {
            auto& siblings = data->children[data->index.at(parentID)];
            // An entry that names the same parent twice is still listed once among its children.
            if (std::find(siblings.begin(), siblings.end(), i) == siblings.end()) siblings.push_back(i);
        }
    }
    data_ = std::move(data);
}

const DeviceEntry* DeviceSnapshot::entry(DeviceEntry::ID id) const
{
    const auto found = data_->index.find(id);
    return found == data_->index.end() ? nullptr : &data_->entries[found->second];
}

// Follows the first parent only; `children` lists an entry under each of its parents.
const DeviceEntry* DeviceSnapshot::parent(const DeviceEntry& entry) const
{
    return entry.parents.empty() ? nullptr : this->entry(entry.parents.front());
}

// Goes by the entry's id, so an entry taken from another snapshot is looked up in this one; an
// unknown id gives an empty list.
std::vector<const DeviceEntry*> DeviceSnapshot::children(const DeviceEntry& entry) const
{
    std::vector<const DeviceEntry*> found;
    const auto at = data_->index.find(entry.id);
    if (at == data_->index.end()) return found;
    for (const auto child : data_->children[at->second]) found.push_back(&data_->entries[child]);
    return found;
}

std::vector<const DeviceEntry*> DeviceSnapshot::matching(std::string_view className) const
{
    std::vector<const DeviceEntry*> found;
    for (const auto& entry : data_->entries) {
        if (entry.conformsTo(className)) found.push_back(&entry);
    }
    return found;
}

// When several entries share the name, the first in list order is returned.
const DeviceEntry* DeviceSnapshot::matchingBSDName(std::string_view bsdName) const
{
    for (const auto& entry : data_->entries) {
        const auto* name = entry.property(RegistryKey::bsdName);
        if (name && name->is_string() && name->get_ref<const std::string&>() == bsdName) return &entry;
    }
    return nullptr;
}

// Walks down from each USB device at the location, using a stack instead of recursion. An entry
// with two parents can be reached twice, so each name is checked before it is added.
std::vector<std::string> DeviceSnapshot::wholeDisksAtUSBLocation(std::int64_t locationID) const
{
    std::vector<std::string> names;
    for (const auto* device : matching(RegistryClass::usbHostDevice)) {
        const auto* location = device->property(RegistryKey::locationID);
        if (!location || !location->is_number_integer() || location->get<std::int64_t>() != locationID) continue;
        std::vector<const DeviceEntry*> pending{device};
        while (!pending.empty()) {
            const auto* entry = pending.back();
            pending.pop_back();
            const auto* whole = entry->property(RegistryKey::whole);
            const auto* name = entry->property(RegistryKey::bsdName);
            if (entry->conformsTo(RegistryClass::media) && whole && whole->is_boolean() && whole->get<bool>() && name &&
                name->is_string()) {
                if (std::find(names.begin(), names.end(), name->get<std::string>()) == names.end()) {
                    names.push_back(name->get<std::string>());
                }
                continue; // what lies below a whole disk is its own
            }
            const auto below = children(*entry);
            // Pushed in reverse so that the first child is popped first, which keeps the names in
            // tree order.
            pending.insert(pending.end(), below.rbegin(), below.rend());
        }
    }
    return names;
}

} // namespace Platform
