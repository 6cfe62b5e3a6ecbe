#pragma once

#include "Platform/devicetree/HostTreeEntries.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

// PCI functions and NVMe controllers in the host's tree. Internal to the host
// backend.
namespace Platform::HostPCIEntries {

// "0000:3d:00.0": a PCI function's sysfs name (domain:bus:device.function).
bool isAddress(std::string_view name);

// Whether the PCI path from the function up to its root runs through a port
// the kernel marks removable: the function is outside the machine, reached
// through a Thunderbolt or USB4 tunnel.
bool isBehindRemovablePort(const std::filesystem::path& function);

// The function's entry with its current and maximum link speed code and
// width; behind a tunnel it also names the Thunderbolt domain ("acio-parent").
// Added once however many disks lie below it.
DeviceEntry::ID addFunction(HostTreeEntries& entries, const std::filesystem::path& folder,
                            std::optional<std::uint32_t> tunnelDomain);

// An NVMe controller below its PCI function (none for a controller reached
// over a fabric); it answers NVMe SMART commands.
DeviceEntry::ID addNVMeController(HostTreeEntries& entries, const std::filesystem::path& folder,
                                  std::optional<DeviceEntry::ID> parent);

} // namespace Platform::HostPCIEntries
