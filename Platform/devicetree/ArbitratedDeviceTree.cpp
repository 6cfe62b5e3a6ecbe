/*
 * Overlays the arbiter's present state on the written tree in a single pass, relying on parents
 * coming before their children. Entries are copied before they are changed, so the written tree
 * stays as it was.
 */
#include "Platform/devicetree/ArbitratedDeviceTree.h"

#include "Platform/devicetree/RegistryNames.h"

#include <set>

namespace Platform {

DeviceSnapshot ArbitratedDeviceTree::snapshot() const
{
    const auto written = written_->snapshot();
    if (!arbiter_) return written;
    std::set<DeviceEntry::ID> left;
    std::vector<DeviceEntry> entries;
    entries.reserve(written.entries().size());
    for (const auto& original : written.entries()) {
        // Entries come after their parents, so a parent left out is known by now.
        if (!original.parents.empty() && left.count(original.parents.front())) {
            // Recording this entry as well carries the removal down any depth: its own children
            // find it here in turn.
            left.insert(original.id);
            continue;
        }
        const auto* name = original.property(RegistryKey::bsdName);
        const std::string bsdName = name && name->is_string() ? name->get<std::string>() : std::string();
        // A disk the arbiter does not know is kept, since not being attached says nothing about
        // it.
        if (!bsdName.empty() && arbiter_->knowsDisk(bsdName) && !arbiter_->isAttached(bsdName)) {
            left.insert(original.id);
            continue;
        }
        DeviceEntry entry = original;
        // The first parent is known to remain, so this drops only further parents that were left
        // out.
        std::erase_if(entry.parents, [&](DeviceEntry::ID parent) { return left.count(parent) > 0; });
        if (!bsdName.empty()) {
            if (const auto volume = arbiter_->volume(bsdName)) {
                if (!entry.disk) entry.disk = DiskDescription{};
                if (volume->mounted) entry.disk->volumePath = volume->mountPoint;
                else entry.disk->volumePath.reset();
            }
        }
        entries.push_back(std::move(entry));
    }
    return DeviceSnapshot(std::move(entries), written.fileSystem(), written.conventions());
}

} // namespace Platform
