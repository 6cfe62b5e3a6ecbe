#pragma once

#include "Platform/devicetree/HostBlockLayout.h"
#include "Platform/devicetree/HostTreeEntries.h"
#include "Platform/devicetree/UdevProperties.h"

#include <string>
#include <vector>

// Linux software RAID (md) in the host's tree, in the shape of a Mac's
// AppleRAID: an AppleRAIDMember below each member's media and one
// AppleRAIDSet above them all. Internal to the host backend.
namespace Platform::HostRAIDEntries {

// A member of a running array: its device name and its media entry.
struct Member {
    std::string name;
    DeviceEntry::ID media = 0;
};

// The array's set entry (set name, level raid1 → Mirror, raid0 → Stripe,
// linear → Concat, raidN → "RAID N", status, member slots), after a member
// entry (with its status) below each member. Returns the set's id.
DeviceEntry::ID addSet(HostTreeEntries& entries, const HostBlockLayout::Device& array, const UdevProperties& record,
                       const std::vector<Member>& members);

// A device udev knows as an md member of an array that is not running: still
// a member, of the set its UUID names.
void addIdleMember(HostTreeEntries& entries, const HostBlockLayout::Device& device, const UdevProperties& record,
                   DeviceEntry::ID media);

// The set's level as a Mac names it.
std::string levelName(const std::string& level);

} // namespace Platform::HostRAIDEntries
