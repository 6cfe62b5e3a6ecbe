/*
 * Answers questions about a device-tree snapshot by reading one entry's property with a strict
 * type check, or by walking from an entry up to its ancestors or down to its descendants. The walk
 * for a class follows first parents only, while the property search follows every parent, so the
 * two can reach different ancestors. Pointer results refer to entries or property values of the
 * snapshot and must not outlive it.
 */
#include "DriveKit/discovery/Registry.h"

#include "Support/Numbers.h"

#include <set>

namespace DriveKit {

using Platform::DeviceEntry;
using Platform::DeviceSnapshot;

const DeviceEntry* registryAncestor(const DeviceSnapshot& tree, const DeviceEntry& entry, std::string_view className)
{
    // Parents always come before their children in a snapshot, so the walk ends.
    for (const DeviceEntry* at = &entry; at; at = tree.parent(*at)) {
        if (at->conformsTo(className)) return at;
    }
    return nullptr;
}

std::optional<std::int64_t> registryIntProperty(const DeviceEntry& entry, std::string_view key)
{
    const auto* value = entry.property(key);
    if (!value) return std::nullopt;
    // Tested before the signed case because is_number_integer is also true for unsigned numbers.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        // A plain cast of 2^63 would come out negative, so a value above 2^63 - 1 counts as
        // missing.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) return Support::Numbers::checkedInt64(value->get<double>());
    return std::nullopt;
}

std::vector<const DeviceEntry*> registryDescendants(const DeviceSnapshot& tree, const DeviceEntry& entry)
{
    std::vector<const DeviceEntry*> found;
    std::set<DeviceEntry::ID> seen{entry.id};
    std::vector<const DeviceEntry*> stack;
    const auto push = [&](const DeviceEntry& parent) {
        const auto children = tree.children(parent);
        // Pushed in reverse so the first child is popped first: with children A and B, and C below
        // A, the result is A, C, B.
        for (auto child = children.rbegin(); child != children.rend(); ++child) stack.push_back(*child);
    };
    push(entry);
    while (!stack.empty()) {
        const DeviceEntry* next = stack.back();
        stack.pop_back();
        // An entry reached through two parents is pushed twice but kept once. As the set starts
        // with the entry itself, a loop back to it ends here too.
        if (!seen.insert(next->id).second) continue;
        found.push_back(next);
        push(*next);
    }
    return found;
}

std::optional<std::string> registryTextProperty(const DeviceEntry& entry, std::string_view key)
{
    const auto* value = entry.property(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

bool registryFlag(const DeviceEntry& entry, std::string_view key)
{
    const auto* value = entry.property(key);
    return value && value->is_boolean() && value->get<bool>();
}

const nlohmann::json* registrySearchProperty(const DeviceSnapshot& tree, const DeviceEntry& entry, std::string_view key)
{
    std::set<DeviceEntry::ID> seen;
    std::vector<const DeviceEntry*> queue{&entry};
    // Walks by index because push_back may move the queue's storage; taking entries in the order
    // they were added is what makes nearer ancestors win.
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const DeviceEntry* at = queue[next];
        if (!seen.insert(at->id).second) continue;
        if (const auto* value = at->property(key)) return value;
        for (const auto parentID : at->parents) {
            if (const auto* parent = tree.entry(parentID)) queue.push_back(parent);
        }
    }
    return nullptr;
}

} // namespace DriveKit
