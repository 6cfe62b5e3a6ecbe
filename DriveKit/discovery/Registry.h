#pragma once

#include "Platform/devicetree/DeviceSnapshot.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small questions about the device tree that discovery, SMART node lookup and
// the USB hand-over ask in the same way. Every one reads a snapshot only; a
// property of another type than asked for counts as missing.
namespace DriveKit {

// The entry itself when it conforms to the class, else its nearest ancestor
// (following first parents) that does; nothing when none does.
const Platform::DeviceEntry* registryAncestor(const Platform::DeviceSnapshot& tree, const Platform::DeviceEntry& entry,
                                              std::string_view className);

// The property as an integer, read through its number value (a fraction is
// cut toward zero); nothing when missing, not a number, or out of range.
std::optional<std::int64_t> registryIntProperty(const Platform::DeviceEntry& entry, std::string_view key);

// Every entry below the entry, recursively, depth first in registry order;
// each only once, the entry itself not among them.
std::vector<const Platform::DeviceEntry*> registryDescendants(const Platform::DeviceSnapshot& tree,
                                                              const Platform::DeviceEntry& entry);

// The property as text; nothing when missing or not text.
std::optional<std::string> registryTextProperty(const Platform::DeviceEntry& entry, std::string_view key);

// True exactly when the property is the boolean true.
bool registryFlag(const Platform::DeviceEntry& entry, std::string_view key);

// The property searched on the entry and then on all its ancestors, nearest
// first (the registry's search with the recursive and parents options).
const nlohmann::json* registrySearchProperty(const Platform::DeviceSnapshot& tree, const Platform::DeviceEntry& entry,
                                             std::string_view key);

} // namespace DriveKit
