#pragma once

#include "Platform/MountConventions.h"
#include "Platform/devicetree/DeviceEntry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Platform {

// One reading of a machine's device tree, with the file-system facts that go
// with it. A value built once and then only read, safe to share between
// threads; copies share the same entries, so an entry pointer taken from one
// copy is good for as long as any copy lives. Every question about the tree
// is answered from the snapshot, so nothing reads the system twice.
class DeviceSnapshot {
public:
    // Where the process stands: its current directory and the device the file
    // system holding it is mounted from, as statfs names it ("/dev/disk5",
    // "/dev/sda2"; a file system without a device gives its source, "overlay").
    struct FileSystemFacts {
        std::optional<std::string> currentDirectory;     // absent when it cannot be had
        std::optional<std::string> currentDirectoryFrom; // absent when statfs of it fails
    };

    // An empty tree: a machine whose devices cannot be read.
    DeviceSnapshot() = default;
    // Entries in registry order, each after all of its parents: a parent id
    // that does not come earlier is dropped (so the tree has no cycles), and
    // an entry whose id is 0 or repeats an earlier id is left out.
    DeviceSnapshot(std::vector<DeviceEntry> entries, FileSystemFacts facts, MountConventions conventions);

    const std::vector<DeviceEntry>& entries() const { return data_->entries; }
    const DeviceEntry* entry(DeviceEntry::ID id) const;
    // The first parent in the service plane, or nothing for a root.
    const DeviceEntry* parent(const DeviceEntry& entry) const;
    // The entries directly below, in registry order.
    std::vector<const DeviceEntry*> children(const DeviceEntry& entry) const;
    // Every entry that conforms to the class, in registry order.
    std::vector<const DeviceEntry*> matching(std::string_view className) const;
    // The first entry whose "BSD Name" is exactly the name.
    const DeviceEntry* matchingBSDName(std::string_view bsdName) const;
    // The BSD names of the whole disks below the USB device at the location
    // (`UsbLocation::locationID`), in registry order, each once: the disks
    // a capture of that device takes away. Empty when no device sits there.
    std::vector<std::string> wholeDisksAtUSBLocation(std::int64_t locationID) const;

    const FileSystemFacts& fileSystem() const { return data_->facts; }
    const MountConventions& conventions() const { return data_->conventions; }

private:
    struct Data {
        std::vector<DeviceEntry> entries;
        std::unordered_map<DeviceEntry::ID, std::size_t> index;
        std::vector<std::vector<std::size_t>> children;
        FileSystemFacts facts;
        MountConventions conventions = MountConventions::host();
    };
    std::shared_ptr<const Data> data_ = std::make_shared<const Data>();
};

} // namespace Platform
