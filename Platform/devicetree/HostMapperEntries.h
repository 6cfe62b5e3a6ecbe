#pragma once

#include "Platform/devicetree/HostBlockLayout.h"
#include "Platform/devicetree/HostTreeEntries.h"

#include <vector>

// Device-mapper devices (dm-crypt, LVM, multipath) in the host's tree: a
// LinuxStorageLayer entry below the media it is built from, with the
// mapper's name and its kind (the prefix of its dm uuid: CRYPT, LVM, …).
// Internal to the host backend.
namespace Platform::HostMapperEntries {

DeviceEntry::ID addLayer(HostTreeEntries& entries, const HostBlockLayout::Device& layer,
                         std::vector<DeviceEntry::ID> builtOn);

} // namespace Platform::HostMapperEntries
