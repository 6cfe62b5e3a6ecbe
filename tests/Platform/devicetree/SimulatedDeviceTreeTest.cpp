/*
 * Feeds JSON device sections to SimulatedDeviceTree::fromSection and checks the snapshots it hands
 * out, or the error when a section is malformed. The first tests query a snapshot by id, class,
 * name and kinship, and read its file system facts. The last one goes the longer way, from a
 * machine description through DeviceTree::forMachine, and so covers how a section's error reaches
 * that caller.
 */
#include "Platform/Machine.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/devicetree/DeviceTree.h"
#include "Platform/devicetree/SimulatedDeviceTree.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;
using nlohmann::json;

// Nested entries come out as one flat list with the parent before its child: Controller at 0, the
// IOMedia entry at 1, Other at 2. The indexes used below rely on that order.
TEST(SimulatedDeviceTree, ReadsEntriesWithTheirShape)
{
    const auto section = json::parse(R"({
        "currentDirectory": "/Volumes/Work/src",
        "entries": [
            {"class": "Controller", "properties": {"AAPL,phandle": {"$data": "01000000"}, "list": [{"$data": "ff"}]},
             "children": [
                {"id": 42, "class": "IOMedia", "conformsTo": ["IOService"],
                 "properties": {"BSD Name": "disk6s2"},
                 "volume": {"name": "Work", "mountPoint": "/Volumes/Work", "kind": "exfat"}}
             ]},
            {"class": "Other", "alsoBelow": [42]}
        ]})");
    auto made = SimulatedDeviceTree::fromSection(section);
    ASSERT_TRUE(made.ok()) << made.error();
    const auto snapshot = made->snapshot();
    ASSERT_EQ(snapshot.entries().size(), 3u);
    const auto& controller = snapshot.entries()[0];
    // The hex text "01000000" is read two digits at a time, giving the bytes 1, 0, 0, 0. The same
    // conversion has to happen inside lists.
    ASSERT_TRUE(controller.property("AAPL,phandle")->is_binary());
    EXPECT_EQ(*controller.property("AAPL,phandle"), nlohmann::json::binary({1, 0, 0, 0}));
    EXPECT_TRUE((*controller.property("list"))[0].is_binary());
    const auto* volume = snapshot.entry(42);
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->conformsTo("IOMedia"));
    EXPECT_TRUE(volume->conformsTo("IOService"));
    EXPECT_FALSE(volume->conformsTo("IOBlockStorageDevice"));
    EXPECT_EQ(snapshot.parent(*volume), &controller);
    EXPECT_EQ(volume->disk->volumeName, "Work");
    EXPECT_EQ(volume->disk->volumeKind, "exfat");
    const auto& other = snapshot.entries()[2];
    // Other stands at the top level of the JSON, so alsoBelow is its only link to the volume, and
    // it must work from both ends.
    EXPECT_EQ(snapshot.parent(other), volume);
    EXPECT_EQ(snapshot.children(*volume), (std::vector<const DeviceEntry*>{&other}));
    EXPECT_EQ(snapshot.matchingBSDName("disk6s2"), volume);
    EXPECT_EQ(snapshot.matching("IOService"), (std::vector<const DeviceEntry*>{volume}));
    EXPECT_EQ(snapshot.conventions(), MountConventions::mac());
    EXPECT_EQ(snapshot.fileSystem().currentDirectory, "/Volumes/Work/src");
    // Not given in the section but derived: /Volumes/Work/src lies below the mount point
    // /Volumes/Work, whose entry has the BSD name disk6s2.
    EXPECT_EQ(snapshot.fileSystem().currentDirectoryFrom, "/dev/disk6s2") << "the volume holding it";

    // Copies share their entries: a pointer from one stays good in another.
    const auto again = made->snapshot();
    EXPECT_EQ(again.entry(42), volume);
}

TEST(SimulatedDeviceTree, CurrentDirectoryFacts)
{
    // ASSERT macros need a function returning void, so a refused section is recorded with EXPECT
    // and empty facts are returned.
    const auto from = [](json section) {
        auto made = SimulatedDeviceTree::fromSection(section);
        EXPECT_TRUE(made.ok());
        return made.ok() ? made->snapshot().fileSystem() : DeviceSnapshot::FileSystemFacts{};
    };
    // The text "none" is an answer, for a directory outside the listed volumes. An absent value
    // means there is no answer, as with no directory or an explicit null.
    EXPECT_EQ(from({{"currentDirectory", "/x"}}).currentDirectoryFrom, "none") << "no volume holds it";
    EXPECT_FALSE(from(json::object()).currentDirectoryFrom.has_value());
    EXPECT_FALSE(from(json::object()).currentDirectory.has_value());
    EXPECT_FALSE(from({{"currentDirectory", "/x"}, {"currentDirectoryFrom", nullptr}}).currentDirectoryFrom.has_value())
        << "statfs failing";
    // A device named in the section is taken as it stands, though no entry describes disk9.
    EXPECT_EQ(from({{"currentDirectory", "/x"}, {"currentDirectoryFrom", "/dev/disk9"}}).currentDirectoryFrom, "/dev/disk9");
}

TEST(SimulatedDeviceTree, RefusesMalformedSections)
{
    // Each section is paired with a part of its expected message. "abc" has an odd length and "zz"
    // is not hex, yet both share one message; alsoBelow is refused for the unknown id 99 and for
    // an entry naming itself.
    const std::pair<const char*, const char*> cases[] = {
        {R"([])", "deviceTree must be an object"},
        {R"({"entries": {}})", "deviceTree.entries must be a list"},
        {R"({"entries": [{"properties": {}}]})", "deviceTree.entries[0].class"},
        {R"({"entries": [{"class": ""}]})", "deviceTree.entries[0].class"},
        {R"({"entries": [{"class": "A", "id": 0}]})", "deviceTree.entries[0].id"},
        {R"({"entries": [{"class": "A", "id": -3}]})", "deviceTree.entries[0].id"},
        {R"({"entries": [{"class": "A", "id": 5}, {"class": "B", "id": 5}]})", "used twice"},
        {R"({"entries": [{"class": "A", "conformsTo": "B"}]})", "conformsTo"},
        {R"({"entries": [{"class": "A", "properties": []}]})", "properties must be an object"},
        {R"({"entries": [{"class": "A", "properties": {"x": null}}]})", "properties.x is null"},
        {R"({"entries": [{"class": "A", "properties": {"x": {"$data": "abc"}}}]})", "even number"},
        {R"({"entries": [{"class": "A", "properties": {"x": {"$data": "zz"}}}]})", "even number"},
        {R"({"entries": [{"class": "A", "volume": {"name": 3}}]})", "volume.name must be text"},
        {R"({"entries": [{"class": "A", "alsoBelow": [99]}]})", "alsoBelow"},
        {R"({"entries": [{"class": "A", "id": 7, "alsoBelow": [7]}]})", "alsoBelow"},
        {R"({"entries": [{"class": "A", "children": {}}]})", "children must be a list"},
        {R"({"currentDirectory": 5})", "currentDirectory must be text"},
    };
    for (const auto& [text, message] : cases) {
        const auto made = SimulatedDeviceTree::fromSection(json::parse(text));
        ASSERT_FALSE(made.ok()) << text;
        EXPECT_NE(made.error().find(message), std::string::npos) << text << " → " << made.error();
    }
    // Deep nesting is refused rather than followed without end.
    json deep = {{"class", "A"}};
    // Each turn wraps the value so far as the single child of a new entry, so the result is 101
    // levels deep.
    for (int i = 0; i < 100; ++i) deep = {{"class", "A"}, {"children", json::array({deep})}};
    EXPECT_FALSE(SimulatedDeviceTree::fromSection({{"entries", json::array({deep})}}).ok());
}

TEST(SimulatedDeviceTree, ChosenForASimulatedMachine)
{
    TestSupport::ScopedEnvironment file("PELLORAN_MACHINE", TestSupport::fixturePath("machines/basic.json").string());
    auto machine = Machine::fromEnvironment();
    ASSERT_TRUE(machine.ok());
    auto tree = DeviceTree::forMachine(machine.value());
    ASSERT_TRUE(tree.ok());
    EXPECT_TRUE(tree.value()->snapshot().entries().empty()) << "a machine without the section has no devices";

    // Parsing the machine succeeds although "entries" is a number; the error appears when the tree
    // is asked for, and must name the machine.
    auto broken = SimulatedMachine::parse(R"({"format": "pelloran-machine", "version": 1, "name": "Broken",
                                              "deviceTree": {"entries": 3}})");
    ASSERT_TRUE(broken.ok());
    auto refused = DeviceTree::forMachine(Machine::simulated(broken.value()));
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("Broken"), std::string::npos);
}
