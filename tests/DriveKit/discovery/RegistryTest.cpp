/*
 * Pins how the registry helpers walk a snapshot and read properties from it. Upward lookups start
 * at the given entry and climb towards the root, while the downward walk leaves its starting entry
 * out and copes with entries that have several parents. Lookups that find nothing give a null
 * pointer or an empty optional, so the tests assert a result before reading through it. The
 * entries handed back are pointers into the snapshot, which has to outlive them.
 */
#include "DriveKit/discovery/Registry.h"

#include "TreeBuilder.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using namespace DiscoveryTesting;

namespace {

// Entries without a BSD name appear under their class name, so a single list of strings can show
// the order of media and other entries alike.
std::vector<std::string> bsdNames(const std::vector<const Platform::DeviceEntry*>& entries)
{
    std::vector<std::string> names;
    for (const auto* entry : entries) names.push_back(registryTextProperty(*entry, "BSD Name").value_or(entry->className));
    return names;
}

} // namespace

TEST(Registry, AncestorIsTheEntryItselfOrTheNearestAbove)
{
    // Two USB devices are nested and the inner one carries a flag, so the test can tell which of
    // them was returned.
    const auto snapshot = tree(json::array({below(
        "IOUSBHostDevice", json::object(),
        json::array({below("IOUSBHostDevice", {{"inner", true}},
                           json::array({disk({.bsdName = "disk4", .partitions = json::array({media("disk4s1")})})}))}))}));
    const auto* partition = snapshot.matchingBSDName("disk4s1");
    ASSERT_NE(partition, nullptr);
    const auto* usb = registryAncestor(snapshot, *partition, "IOUSBHostDevice");
    ASSERT_NE(usb, nullptr);
    EXPECT_TRUE(registryFlag(*usb, "inner")) << "the nearest one";
    // The entry itself is tried first, so a partition that is already IOMedia is returned without
    // climbing.
    EXPECT_EQ(registryAncestor(snapshot, *partition, "IOMedia"), partition);
    EXPECT_EQ(registryAncestor(snapshot, *partition, "IOThunderboltSwitch"), nullptr);
}

TEST(Registry, IntegerPropertiesReadThroughTheirNumberValue)
{
    // "big" is the largest unsigned 64-bit value; it must give nothing instead of wrapping to -1.
    // A fraction is cut towards zero, so 7.9 gives 7. Text is not parsed and a boolean does not
    // count as 1.
    const auto snapshot = tree(json::array({below(
        "Thing",
        {{"int", -5}, {"big", 18446744073709551615ull}, {"fraction", 7.9}, {"text", "12"}, {"flag", true}, {"list", {1}}},
        json::array())}));
    const auto& entry = snapshot.entries().front();
    EXPECT_EQ(registryIntProperty(entry, "int"), -5);
    EXPECT_FALSE(registryIntProperty(entry, "big").has_value()) << "out of range";
    EXPECT_EQ(registryIntProperty(entry, "fraction"), 7);
    EXPECT_FALSE(registryIntProperty(entry, "text").has_value());
    EXPECT_FALSE(registryIntProperty(entry, "flag").has_value());
    EXPECT_FALSE(registryIntProperty(entry, "list").has_value());
    EXPECT_FALSE(registryIntProperty(entry, "missing").has_value());
    EXPECT_TRUE(registryFlag(entry, "flag"));
    // The reverse holds as well: a number that is not zero is no flag.
    EXPECT_FALSE(registryFlag(entry, "int"));
}

TEST(Registry, DescendantsDepthFirstInRegistryOrderEachOnce)
{
    auto entries = json::array({
        below("Root", json::object(),
              json::array({
                  media("a", json::object(), json::object(), json::array({media("a1"), media("a2")})),
                  media("b", json::object(), json::object(), json::array({json{{"id", 900}, {"class", "Shared"}}})),
              })),
        json{{"class", "Late"}, {"alsoBelow", {900}}, {"children", json::array({media("c")})}},
    });
    // The entry with id 900 is written before the one that names it as a parent.
    entries[0]["id"] = 1;
    // Puts Late below both Shared and the root, hence the fixed id 1. The walk reaches it through
    // Shared first, lists it there with its child c, and must skip it when it turns up again among
    // the root's own children.
    entries[1]["alsoBelow"] = {900, 1};
    const auto snapshot = tree(entries);
    const auto& root = snapshot.entries().front();
    EXPECT_EQ(bsdNames(registryDescendants(snapshot, root)),
              (std::vector<std::string>{"a", "a1", "a2", "b", "Shared", "Late", "c"}));
    EXPECT_TRUE(registryDescendants(snapshot, *snapshot.matchingBSDName("c")).empty());
}

TEST(Registry, SearchLooksAtTheEntryAndThenItsAncestors)
{
    const auto snapshot = tree(json::array({below(
        "Top", {{"key", "top"}}, json::array({below("Middle", {{"other", 1}}, json::array({media("disk9")}))}))}));
    // disk9 and Middle both lack the key, so the search has to climb two levels to Top; an entry
    // with other properties does not stop it.
    const auto* found = registrySearchProperty(snapshot, *snapshot.matchingBSDName("disk9"), "key");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, "top");
    EXPECT_EQ(registrySearchProperty(snapshot, *snapshot.matchingBSDName("disk9"), "none"), nullptr);
}
