/*
 * Builds the nested JSON of a simulated device tree and turns it into a snapshot. The builders
 * return plain entries that nest through their children arrays, and tree() wraps the root entries
 * in a section and parses it. A test composes from the inside out: media go into a disk's
 * partitions, and disks go under a parent or straight into tree().
 */
#include "TreeBuilder.h"

#include "Platform/devicetree/SimulatedDeviceTree.h"

#include <gtest/gtest.h>

namespace DiscoveryTesting {

json media(const std::string& bsdName, json volume, json properties, json children)
{
    if (volume.is_null()) volume = json::object();
    if (properties.is_null()) properties = json::object();
    // The bsdName argument wins over a "BSD Name" in properties, while Whole is a default that the
    // caller may set.
    properties["BSD Name"] = bsdName;
    if (!properties.contains("Whole")) properties["Whole"] = false;
    return json{{"class", "IOMedia"}, {"properties", properties}, {"volume", volume}, {"children", children}};
}

json disk(const Disk& disk)
{
    json properties = disk.mediaProperties;
    // Whole and BSD Name overwrite what mediaProperties holds; Size is filled in when it is
    // absent.
    properties["Whole"] = true;
    properties["BSD Name"] = disk.bsdName;
    if (!properties.contains("Size")) properties["Size"] = 1000204886016;
    const json whole = {{"class", "IOMedia"}, {"properties", properties}, {"volume", disk.wholeVolume},
                        {"children", disk.partitions}};
    const json driver = {{"class", "IOBlockStorageDriver"}, {"children", json::array({whole})}};
    json device = json::object();
    if (!disk.protocol.is_null()) device["Protocol Characteristics"] = disk.protocol;
    if (!disk.characteristics.is_null()) device["Device Characteristics"] = disk.characteristics;
    return json{{"class", disk.deviceClass},
                {"conformsTo", json::array({"IOBlockStorageDevice", "IOService"})},
                {"properties", device},
                {"children", json::array({driver})}};
}

json protocol(const std::string& interconnect, const std::string& location)
{
    return json{{"Physical Interconnect", interconnect}, {"Physical Interconnect Location", location}};
}

json below(const std::string& className, json properties, json children)
{
    return json{{"class", className}, {"properties", properties}, {"children", children}};
}

Platform::DeviceSnapshot tree(json entries, std::optional<std::string> currentDirectory,
                              std::optional<std::string> currentDirectoryFrom)
{
    json section = {{"entries", entries}};
    if (currentDirectory) section["currentDirectory"] = *currentDirectory;
    if (currentDirectoryFrom) section["currentDirectoryFrom"] = *currentDirectoryFrom;
    auto made = Platform::SimulatedDeviceTree::fromSection(section);
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
    // The failure above can't be fatal, since googletest's fatal assertions need a function
    // returning void. The empty snapshot lets the test go on.
    if (!made.ok()) return {};
    return made->snapshot();
}

} // namespace DiscoveryTesting
