#pragma once

#include "Platform/devicetree/DeviceSnapshot.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// Small device trees for discovery's tests, written the way a machine file
// writes them (fixtures/machines/README.md, section "deviceTree").
namespace DiscoveryTesting {

using nlohmann::json;

// A partition or volume: media with a disk-arbitration description.
json media(const std::string& bsdName, json volume = json::object(), json properties = json::object(),
           json children = json::array());

// A whole disk: its block storage device (with protocol and device
// characteristics), the driver and the whole media with the partitions below.
struct Disk {
    std::string bsdName;
    json protocol = json(); // left out when null
    json characteristics = json::object();
    json partitions = json::array();
    std::string deviceClass = "IOSCSIPeripheralDeviceType00";
    json mediaProperties = json::object();
    json wholeVolume = json::object();
};
json disk(const Disk& disk);

json protocol(const std::string& interconnect, const std::string& location);

// Wraps entries in a parent entry of the given class and properties.
json below(const std::string& className, json properties, json children);

// The snapshot of a section with these root entries (fails the test on a malformed section).
Platform::DeviceSnapshot tree(json entries, std::optional<std::string> currentDirectory = std::nullopt,
                              std::optional<std::string> currentDirectoryFrom = std::nullopt);

} // namespace DiscoveryTesting
