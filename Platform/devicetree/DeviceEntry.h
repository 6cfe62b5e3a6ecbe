#pragma once

#include "Platform/devicetree/DiskDescription.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// One entry of the device tree, shaped like an I/O registry entry: a class
// with the classes it conforms to, a dictionary of properties and its parents
// in the service plane. Class names and keys are listed in RegistryNames.h.
struct DeviceEntry {
    using ID = std::uint64_t;

    // The registry entry id: unique in its tree, never 0, the same in every
    // snapshot while the device stays attached (a device attached again gets a new one).
    ID id = 0;
    std::string className;                 // "IOMedia", "IOUSBHostDevice", "LinuxSCSIDisk", …
    std::vector<std::string> superclasses; // further classes it conforms to: "IOBlockStorageDevice", …
    // Property values are text, integers, booleans, arrays, objects or binary
    // data (nlohmann::json's binary type); a reader treats any other type as missing.
    nlohmann::json properties = nlohmann::json::object();
    std::vector<ID> parents;               // the first is the parent; empty for a root
    std::optional<DiskDescription> disk;   // media entries only: the disk-arbitration description

    bool conformsTo(std::string_view name) const
    {
        return className == name || std::find(superclasses.begin(), superclasses.end(), name) != superclasses.end();
    }

    // The property, or nothing when the entry has none of that name.
    const nlohmann::json* property(std::string_view key) const
    {
        if (!properties.is_object()) return nullptr;
        const auto found = properties.find(key);
        return found == properties.end() ? nullptr : &*found;
    }
};

} // namespace Platform
