/*
 * Makes registry entries whose ids are hashed from an identifying key, and collects them in the
 * order they are added. The make step only fills an entry in; add settles its final id and records
 * its position, which at uses to find it again. Adding a shared entry also goes through add, then
 * remembers the id under the caller's key, so a repeated key returns the first id and drops the
 * new entry.
 */
#include "Platform/devicetree/HostTreeEntries.h"

#include <cstdint>

namespace Platform {

namespace {

// A 64-bit FNV-1a hash of what identifies the object, so the same object
// gets the same id in every snapshot; never 0, never negative as a signed number.
DeviceEntry::ID entryHash(std::string_view key)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : key) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    hash &= 0x7FFFFFFFFFFFFFFFull;
    return hash == 0 ? 1 : hash;
}

} // namespace

DeviceEntry HostTreeEntries::make(std::string_view key, std::string_view className,
                                  std::vector<std::string_view> superclasses, std::vector<DeviceEntry::ID> parents)
{
    DeviceEntry made;
    made.id = entryHash(key);
    made.className = std::string(className);
    for (const auto superclass : superclasses) made.superclasses.emplace_back(superclass);
    made.parents = std::move(parents);
    return made;
}

DeviceEntry::ID HostTreeEntries::add(DeviceEntry entry)
{
    while (index_.contains(entry.id)) entry.id = entryHash(std::to_string(entry.id) + "+");
    const auto id = entry.id;
    // The position is the vector's size before the push, so this must stay ahead of it.
    index_.emplace(id, entries_.size());
    entries_.push_back(std::move(entry));
    return id;
}

// The reference points into the vector, so a later add may leave it dangling. An unknown id throws
// std::out_of_range.
DeviceEntry& HostTreeEntries::at(DeviceEntry::ID id) { return entries_.at(index_.at(id)); }

std::optional<DeviceEntry::ID> HostTreeEntries::shared(const std::string& key) const
{
    const auto found = shared_.find(key);
    if (found == shared_.end()) return std::nullopt;
    return found->second;
}

DeviceEntry::ID HostTreeEntries::addShared(const std::string& key, DeviceEntry entry)
{
    if (const auto found = shared(key)) return *found;
    const auto id = add(std::move(entry));
    shared_.emplace(key, id);
    return id;
}

} // namespace Platform
