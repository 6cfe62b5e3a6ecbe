/*
 * Checks what Discovery derives about Apple RAID membership and Thunderbolt tunnels from device
 * registries built in memory, so no RAID or Thunderbolt hardware is needed. The helpers assemble
 * JSON entries, tree() turns them into a snapshot, and the tests query it by BSD name or by entry.
 * RAID members and their sets are separate branches joined by a UUID property, and a drive finds
 * its Thunderbolt controller in a similar way, through a phandle. Most tests therefore vary one
 * side of such a link and check the fallback when the other side is absent.
 */
#include "DriveKit/discovery/Discovery.h"

#include "TreeBuilder.h"

#include <gtest/gtest.h>

using namespace DriveKit;
using namespace DiscoveryTesting;

namespace {

// Ties members to their set: a member entry and a set entry belong together when both carry this
// string, not through their position in the tree.
const char* const setUUID = "6F1D2C9E-3B4A-4C55-9E7B-1A2B3C4D5E6F";

// Passing nullopt leaves the status key out altogether instead of storing a null, which is how the
// tests reach the fallback to the set's status.
json member(const std::string& uuid, std::optional<std::string> status)
{
    // The double braces matter: nlohmann::json reads a list of string-keyed pairs as an object,
    // while a single pair of braces would give an array of two strings.
    json properties = {{"AppleRAID-SetUUID", uuid}};
    if (status) properties["AppleRAID-MemberStatus"] = *status;
    return json{{"class", "AppleRAIDMember"}, {"properties", properties}};
}

// The member entries hang below the partition "s2", not below the whole disk, so a query for the
// disk has to look down into its partitions to find them. An empty members array leaves the
// partition's Content as the sole hint of RAID.
json memberDisk(const std::string& name, json members, const std::string& content = "Apple_RAID")
{
    return disk({.bsdName = name,
                 .partitions = json::array({media(name + "s2", json::object(), {{"Content", content}}, members)})});
}

// The set's own disk is a whole media two levels below the set entry, under a block storage
// driver. volume describes what is mounted on that media and stays empty unless a test needs a
// mount point.
json raidSet(json properties, const std::string& bsdName = "disk12", json volume = json::object())
{
    // The class is the concrete mirror set, so a lookup for "AppleRAIDSet" succeeds through the
    // conformsTo list and not through the class name.
    return json{{"class", "AppleRAIDMirrorSet"},
                {"conformsTo", {"AppleRAIDSet", "IOBlockStorageDevice"}},
                {"properties", properties},
                {"children", json::array({below("IOBlockStorageDriver", json::object(),
                                                json::array({media(bsdName, volume, {{"Whole", true}})}))})}};
}

} // namespace

TEST(RAIDFacts, SetFactsAndTheirFallbacks)
{
    // Neither a name, a level nor a member list is given, so the expectations below pin the
    // default texts and a count of 0. The BSD name still comes out as disk12, taken from the media
    // below the set.
    const auto snapshot = tree(json::array({
        memberDisk("disk2", json::array({member(setUUID, std::nullopt)})),
        raidSet({{"AppleRAID-SetUUID", setUUID}, {"AppleRAID-SetStatus", "Degraded"}}),
    }));
    const auto drive = Discovery::drive(snapshot, "disk2");
    ASSERT_TRUE(drive && drive->raid);
    EXPECT_TRUE(drive->isRAIDMember);
    EXPECT_EQ(drive->raid->setName, "RAID set");
    EXPECT_EQ(drive->raid->level, "RAID");
    EXPECT_EQ(drive->raid->status, "Degraded");
    EXPECT_EQ(drive->raid->memberStatus, "Degraded") << "without its own status a member takes the set's";
    EXPECT_EQ(drive->raid->memberCount, 0);
    EXPECT_EQ(drive->raid->setBSDName, "disk12");

    // Calls the overload that takes the set entry directly. The tree does hold disk12 below this
    // set, yet setBSDName stays empty, because the overload reports what it is handed and does not
    // search the tree. The tree is kept in a named variable since the entry passed in is a
    // reference into it.
    const auto bareTree = tree(json::array({raidSet(json::object())}));
    const auto bare = Discovery::raidInfo(*bareTree.matching("AppleRAIDSet").front(), std::nullopt, std::nullopt);
    EXPECT_EQ(bare.status, "Unknown");
    EXPECT_EQ(bare.memberStatus, "Unknown");
    EXPECT_FALSE(bare.setBSDName.has_value());
}

TEST(RAIDFacts, AMemberWhoseSetIsMissingLetsTheNextMemberSpeak)
{
    // The first member's UUID matches no set in this tree, so its "Online" must not be reported.
    // The search moves on to the second member, whose own "Rebuilding" also wins over the set's
    // "Online".
    const auto snapshot = tree(json::array({
        memberDisk("disk2", json::array({member("00000000-0000-0000-0000-000000000000", "Online"),
                                         member(setUUID, "Rebuilding")})),
        raidSet({{"AppleRAID-SetUUID", setUUID}, {"AppleRAID-SetName", "Raid2TB"}, {"AppleRAID-LevelName", "Mirror"},
                 {"AppleRAID-SetStatus", "Online"}, {"AppleRAID-Members", {"a", "b"}}}),
    }));
    const auto drive = Discovery::drive(snapshot, "disk2");
    ASSERT_TRUE(drive && drive->raid);
    EXPECT_EQ(drive->raid->setName, "Raid2TB");
    EXPECT_EQ(drive->raid->memberStatus, "Rebuilding");
    EXPECT_EQ(drive->raid->memberCount, 2);
    EXPECT_FALSE(Discovery::raidInfo(snapshot, "no such set", std::nullopt).has_value());
}

TEST(RAIDFacts, MembershipFromContentAloneWhenTheSetIsAway)
{
    // Each disk has a partition with one of these Content values but no member entry and no set.
    // Membership must then be true while the set details stay empty, so callers cannot take
    // isRAIDMember as a promise that raid has a value.
    for (const std::string content : {"Apple_RAID", "Apple_RAID_Offline", "52414944-0000-11AA-AA11-00306543ECAC",
                                      "52414944-5F4F-11AA-AA11-00306543ECAC", "A19D880F-05FC-4D3B-A006-743F0F84911E"}) {
        const auto drive = Discovery::drive(tree(json::array({memberDisk("disk2", json::array(), content)})), "disk2");
        ASSERT_TRUE(drive.has_value());
        EXPECT_TRUE(drive->isRAIDMember) << content;
        EXPECT_FALSE(drive->raid.has_value());
    }
    // The counterpart: the same layout with an ordinary Content value must not count as a member.
    const auto plain = Discovery::drive(tree(json::array({memberDisk("disk2", json::array(), "Apple_HFS")})), "disk2");
    EXPECT_FALSE(plain->isRAIDMember);
}

TEST(RAIDFacts, CurrentDirectoryOnARAIDSet)
{
    const auto entries = json::array({
        memberDisk("disk2", json::array({member(setUUID, "Online")})),
        raidSet({{"AppleRAID-SetUUID", setUUID}}, "disk12", {{"name", "Raid2TB"}, {"mountPoint", "/Volumes/Raid2TB"}}),
        disk({.bsdName = "disk4", .partitions = json::array({media("disk4s1", {{"mountPoint", "/Volumes/Other"}})})}),
    });
    // from is the device the current directory is mounted from. When it is empty but a directory
    // is given, the answer comes from the volume whose mount point holds the path. When both are
    // given, the device decides: in the third case the path lies under /Volumes/Other, yet disk12
    // makes it a RAID.
    struct Case {
        std::optional<std::string> currentDirectory;
        std::optional<std::string> from;
        bool onRAID;
    };
    const Case cases[] = {
        {"/Volumes/Raid2TB/photos", std::nullopt, true}, // found through the volume holding it
        {"/Volumes/Other/x", std::nullopt, false},
        {"/Volumes/Other/x", "/dev/disk12", true},
        {"/somewhere", "/dev/disk99", false},            // no such device
        {std::nullopt, std::nullopt, true},              // statfs fails: counted as on the set
    };
    for (const auto& c : cases) {
        // The directory and its device are part of the snapshot, so each case needs a tree of its
        // own over the same entries.
        const auto snapshot = tree(entries, c.currentDirectory, c.from);
        EXPECT_EQ(Discovery::currentDirectoryIsOnAppleRAID(snapshot), c.onRAID) << c.currentDirectory.value_or("(none)");
        const auto drive = Discovery::drive(snapshot, "disk2");
        ASSERT_TRUE(drive.has_value());
        EXPECT_EQ(drive->hostsCurrentDirectory, c.onRAID) << "a member holds the current directory when it is on a set";
        // disk4 is judged by its own mount point. In the third case both drives therefore answer
        // true, disk2 through the set and disk4 through the path; in the last case disk4 answers
        // false although disk2 counts as a host.
        const bool onOther = c.currentDirectory && c.currentDirectory->starts_with("/Volumes/Other");
        EXPECT_EQ(Discovery::drive(snapshot, "disk4")->hostsCurrentDirectory, onOther) << "only members ask about sets";
    }
}

TEST(ThunderboltFacts, Phandle)
{
    // The first four bytes are read with the lowest first and the rest is ignored: 1, 2, 3, 4
    // gives 0x04030201, which is 67305985. Four 0xFF bytes must stay a large unsigned value and
    // not turn negative.
    EXPECT_EQ(Discovery::phandle(json::binary({1, 2, 3, 4, 5})), 67305985u);
    EXPECT_EQ(Discovery::phandle(json::binary({0xFF, 0xFF, 0xFF, 0xFF})), 0xFFFFFFFFu);
    // Fewer than four bytes give no value, and neither does a number or a string, even one that
    // spells out hex digits.
    EXPECT_FALSE(Discovery::phandle(json::binary({1, 2, 3})).has_value());
    EXPECT_FALSE(Discovery::phandle(json(16909060)).has_value());
    EXPECT_FALSE(Discovery::phandle(json("01020304")).has_value());
}

TEST(ThunderboltFacts, TunnelOfAnExternalDrive)
{
    // phandle is written as hex digits, and the "$data" wrapper makes it raw bytes in the tree,
    // the form Discovery::phandle accepts.
    const auto controller = [](const std::string& phandle, json switches) {
        return json{{"class", "AppleThunderboltHAL"}, {"properties", {{"AAPL,phandle", {{"$data", phandle}}}}},
                    {"children", switches}};
    };
    // A depth of 0 marks the controller's own router, which says nothing about an attached device.
    // Without a version the key is left out.
    const auto router = [](int depth, std::optional<int> version) {
        json properties = {{"Depth", depth}};
        if (version) properties["Thunderbolt Version"] = *version;
        return json{{"class", "IOThunderboltSwitchType3"}, {"conformsTo", {"IOThunderboltSwitch"}}, {"properties", properties}};
    };
    // The link to the controller sits on the PCI device above the disk, so the lookup has to climb
    // from the media. Its fifth byte, ff, must be ignored: 07000000ff still reads as 7 and matches
    // a controller with 07000000.
    const auto drive = below("IOPCIDevice", {{"IOPCIExpressLinkStatus", 0x44}, {"acio-parent", {{"$data", "07000000ff"}}}},
                             json::array({disk({.bsdName = "disk4", .protocol = protocol("PCI-Express", "External")})}));
    struct Case {
        const char* name;
        json controllers;
        LinkInfo::Tunnel tunnel;
    };
    // The lowest version among the matching controller's routers decides: 32 with 16 gives
    // thunderbolt3, while 32 alone gives usb4. Routers at depth 0, without a version or on a
    // controller with another phandle do not count, and a router may sit deeper than directly
    // below the controller.
    const Case cases[] = {
        {"two routers, 32 and 16", json::array({controller("07000000", json::array({router(1, 32), router(2, 16)}))}),
         LinkInfo::Tunnel::thunderbolt3},
        {"the controller's own router alone", json::array({controller("07000000", json::array({router(0, 16)}))}),
         LinkInfo::Tunnel::unknown},
        {"a router on another controller", json::array({controller("08000000", json::array({router(1, 16)}))}),
         LinkInfo::Tunnel::unknown},
        {"Thunderbolt 5", json::array({controller("07000000", json::array({router(1, 64)}))}),
         LinkInfo::Tunnel::thunderbolt5},
        {"USB4, and a router without a version", json::array({controller("07000000", json::array({router(1, 32), router(1, std::nullopt)}))}),
         LinkInfo::Tunnel::usb4},
        {"nested below a port", json::array({controller("07000000", json::array({below("IOThunderboltPort", json::object(), json::array({router(1, 32)}))}))}),
         LinkInfo::Tunnel::usb4},
        {"no controller at all", json::array(), LinkInfo::Tunnel::unknown},
    };
    for (const auto& c : cases) {
        // A copy, because the cases are const and the shared drive has to be added beside the
        // controllers as a separate branch.
        auto entries = c.controllers;
        entries.push_back(drive);
        const auto snapshot = tree(entries);
        const auto* media = snapshot.matchingBSDName("disk4");
        ASSERT_NE(media, nullptr);
        EXPECT_EQ(Discovery::thunderboltTunnel(snapshot, *media), c.tunnel) << c.name;
    }
    // A drive with no "acio-parent" above it has the unknown tunnel, not none.
    const auto plain = tree(json::array({disk({.bsdName = "disk4", .protocol = protocol("PCI-Express", "External")})}));
    EXPECT_EQ(Discovery::thunderboltTunnel(plain, *plain.matchingBSDName("disk4")), LinkInfo::Tunnel::unknown);
}
