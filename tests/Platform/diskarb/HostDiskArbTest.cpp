#include "Platform/diskarb/HostDiskArb.h"
#include "Platform/diskarb/UDisks.h"

#include "FakeUDisks.h"
#include "TestSupport/TestSupport.h"
#include "UDisksMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

using namespace Platform;
using namespace UDisksMachine;

TEST(HostDiskArb, RefusesMalformedNamesBeforeTheBus)
{
    HostDiskArb arbiter;
    for (const char* name : {"", "sda/../x", "SDA", "sda1;reboot"}) {
        const auto started = arbiter.unmountWhole(name, {});
        ASSERT_FALSE(started.ok()) << name;
        EXPECT_EQ(started.error().kind, DiskArb::StartFailure::Kind::noDisk) << name;
        EXPECT_FALSE(arbiter.mountWhole(name, {}).ok()) << name;
    }
}

TEST(HostDiskArb, ListsTheFileSystemsOfAWholeDisk)
{
    FakeUDisks fake(machineObjects());
    auto connection = fake.connect();
    ASSERT_TRUE(connection.ok()) << connection.error().message;
    using Number = UDisks::DeviceNumber;
    const auto sdb = connection->fileSystemsOf(blocks + "sdb");
    ASSERT_TRUE(sdb.ok()) << sdb.error().message;
    EXPECT_EQ(sdb.value(), (std::vector<UDisks::FileSystem>{{blocks + "dm_2d1", {"/media/ada/Secret"}, true, Number{253, 1}},
                                                           {blocks + "sdb1", {"/media/ada/Work"}, true, Number{8, 17}},
                                                           {blocks + "sdb2", {}, true, Number{8, 18}}}))
        << "its partitions and what is unlocked from them; not another disk's partition";
    // Devices the kernel stacks on the disk, however deep.
    const auto stacked = connection->fileSystemsOf(blocks + "sdb", {{253, 2}, {253, 3}, {9, 127}});
    ASSERT_TRUE(stacked.ok());
    std::vector<std::string> paths;
    for (const auto& fileSystem : stacked.value()) paths.push_back(fileSystem.objectPath.substr(blocks.size()));
    EXPECT_EQ(paths, (std::vector<std::string>{"dm_2d1", "dm_2d3", "md127", "sdb1", "sdb2"}));
    const auto sdc = connection->fileSystemsOf(blocks + "sdc");
    ASSERT_TRUE(sdc.ok());
    EXPECT_EQ(sdc.value(), (std::vector<UDisks::FileSystem>{{blocks + "sdc", {"/media/ada/Whole"}, true, Number{8, 32}}}));
    const auto sde = connection->fileSystemsOf(blocks + "sde");
    ASSERT_TRUE(sde.ok());
    std::vector<bool> autoMountable;
    for (const auto& fileSystem : sde.value()) autoMountable.push_back(fileSystem.isAutoMountable);
    EXPECT_EQ(autoMountable, (std::vector<bool>{true, false, false, false, true}))
        << "hinted system, ignored or not automatic: not what udisks2 mounts by itself";
    for (const auto& missing : {blocks + "sdz", std::string("/org/freedesktop/UDisks2/drives/Samsung_SSD")}) {
        const auto listed = connection->fileSystemsOf(missing);
        ASSERT_FALSE(listed.ok()) << missing;
        EXPECT_EQ(UDisks::outcomeOf(UDisks::Step::lookUp, listed.error()).kind, UDisks::Outcome::Kind::noDisk);
    }
}

TEST(HostDiskArb, UnmountsAndMountsEachFileSystemThroughUDisks2)
{
    FakeMachine machine;
    auto& fake = machine.fake;
    HostDiskArb arbiter(machine.sources());
    AnswerWaiter answer;

    // Everything on sdb comes down, the deepest mount point first: what
    // lies on its partitions directly, unlocked from them, and the logical
    // volume and the mirror built on them. The listing is asked again to see
    // that nothing is left.
    ASSERT_TRUE(arbiter.unmountWhole("sdb", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), std::nullopt);
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"GetManagedObjects", "Unmount " + blocks + "dm_2d1",
                                                      "Unmount " + blocks + "dm_2d3", "Unmount " + blocks + "sdb1",
                                                      "Unmount " + blocks + "md127", "GetManagedObjects"}))
        << "only what is mounted is unmounted";
    for (const char* name : {"sdb1", "dm_2d1", "dm_2d3", "md127"}) {
        EXPECT_TRUE(fake.mountPointsOf(blocks + name).empty()) << name << " is still mounted";
    }
    EXPECT_FALSE(fake.mountPointsOf(blocks + "sdd1").empty()) << "another disk's volume is left alone";

    // What the unmount took down comes back; sdb2, never mounted, stays as it was.
    ASSERT_TRUE(arbiter.mountWhole("sdb", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), std::nullopt);
    auto calls = fake.calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 6, calls.end()),
              (std::vector<std::string>{"GetManagedObjects", "Mount " + blocks + "dm_2d1", "Mount " + blocks + "dm_2d3",
                                        "Mount " + blocks + "md127", "Mount " + blocks + "sdb1"}));
    EXPECT_TRUE(fake.mountPointsOf(blocks + "sdb2").empty());
    EXPECT_FALSE(fake.mountPointsOf(blocks + "sdb1").empty());

    // A volume already unmounted by someone else is no refusal; a busy one
    // is, with udisks2's own words, and nothing after it is tried.
    fake.failNext(blocks + "dm_2d1", "Unmount", "org.freedesktop.UDisks2.Error.NotMounted", "not mounted");
    fake.failNext(blocks + "sdb1", "Unmount", "org.freedesktop.UDisks2.Error.DeviceBusy",
                  "Error unmounting /dev/sdb1: target is busy");
    ASSERT_TRUE(arbiter.unmountWhole("sdb", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), (Dissenter{DAReturn::busy, std::string("Error unmounting /dev/sdb1: target is busy")}));
    calls = fake.calls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"Unmount " + blocks + "dm_2d1", "Unmount " + blocks + "dm_2d3",
                                        "Unmount " + blocks + "md127", "Unmount " + blocks + "sdb1"}));

    // A disk udisks2 does not list is answered as not there.
    ASSERT_TRUE(arbiter.unmountWhole("sdz", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), DiskArb::noSuchDisk());
}

TEST(HostDiskArb, NeverAnswersUnmountedWhileSomethingOnTheDiskIsMounted)
{
    // sdf1 is mounted, but udisks2 lists no file system for it (a mount made
    // by hand of a file system it does not know): nothing is touched.
    FakeMachine machine("60 22 8:81 / /mnt/raw rw - ufs /dev/sdf1 rw\n");
    auto& fake = machine.fake;
    fake.add({blocks + "sdf1", true, blocks + "sdf", std::nullopt, std::nullopt, true, false, false,
              UDisks::DeviceNumber{8, 81}});
    HostDiskArb arbiter(machine.sources());
    AnswerWaiter answer;
    ASSERT_TRUE(arbiter.unmountWhole("sdf", answer.completion()).ok());
    EXPECT_EQ(answer.wait(),
              (Dissenter{DAReturn::busy, std::string("/mnt/raw (/dev/sdf1) is on the disk, but udisks2 does not list it")}));
    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"GetManagedObjects"}));

    // A file system mounted at two places comes down at both.
    FakeMachine twice;
    twice.fake.add({blocks + "sdh", true, std::nullopt, std::nullopt, std::nullopt, true, false, false,
                    UDisks::DeviceNumber{8, 112}});
    twice.fake.add({blocks + "sdh1", true, blocks + "sdh", std::nullopt,
                    std::vector<std::string>{"/media/ada/Twice", "/srv/twice"}, true, false, false,
                    UDisks::DeviceNumber{8, 113}});
    HostDiskArb second(twice.sources());
    ASSERT_TRUE(second.unmountWhole("sdh", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), std::nullopt);
    EXPECT_TRUE(twice.fake.mountPointsOf(blocks + "sdh1").empty());

    // One that will not stay unmounted refuses the request.
    twice.fake.keepMounted(blocks + "sdc");
    ASSERT_TRUE(second.unmountWhole("sdc", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), (Dissenter{DAReturn::busy, std::string("/media/ada/Whole is still mounted")}));
}

TEST(HostDiskArb, MountsBackWhatItsUnmountTookDownAndTriesEachOne)
{
    FakeMachine machine;
    auto& fake = machine.fake;
    const auto sources = machine.sources();
    AnswerWaiter answer;
    auto mountsSince = [&](std::size_t from) {
        std::vector<std::string> mounts;
        const auto calls = fake.calls();
        for (auto call = calls.begin() + static_cast<std::ptrdiff_t>(from); call < calls.end(); ++call) {
            if (call->rfind("Mount ", 0) == 0) mounts.push_back(call->substr(6 + blocks.size()));
        }
        return mounts;
    };
    {
        // Nothing remembered (as after a restart): only what udisks2 would
        // mount by itself, and not what is mounted already.
        HostDiskArb arbiter(sources);
        ASSERT_TRUE(arbiter.mountWhole("sde", answer.completion()).ok());
        EXPECT_EQ(answer.wait(), std::nullopt);
        EXPECT_EQ(mountsSince(0), (std::vector<std::string>{"sde1"}));
    }
    HostDiskArb arbiter(sources);
    ASSERT_TRUE(arbiter.unmountWhole("sdb", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), std::nullopt);
    // A refusal does not stop the others; the first refusal answers.
    auto from = fake.calls().size();
    fake.failNext(blocks + "dm_2d1", "Mount", "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", "Not authorized");
    ASSERT_TRUE(arbiter.mountWhole("sdb", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), (Dissenter{DAReturn::notPrivileged, std::string("Not authorized")}));
    EXPECT_EQ(mountsSince(from), (std::vector<std::string>{"dm_2d1", "dm_2d3", "md127", "sdb1"}));
    // What was refused is still remembered; what came back is not.
    from = fake.calls().size();
    ASSERT_TRUE(arbiter.mountWhole("sdb", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), std::nullopt);
    EXPECT_EQ(mountsSince(from), (std::vector<std::string>{"dm_2d1"}));
    // Brought back, the memory is spent: the disk falls back to what udisks2
    // would mount, sdb2 here.
    from = fake.calls().size();
    ASSERT_TRUE(arbiter.mountWhole("sdb", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), std::nullopt);
    EXPECT_EQ(mountsSince(from), (std::vector<std::string>{"sdb2"}));
}

TEST(HostDiskArb, OnlyWhatAnUnmountTookDownIsRemembered)
{
    FakeMachine machine;
    auto& fake = machine.fake;
    HostDiskArb arbiter(machine.sources());
    AnswerWaiter answer;
    auto mountsSince = [&](std::size_t from) {
        std::vector<std::string> mounts;
        const auto calls = fake.calls();
        for (auto call = calls.begin() + static_cast<std::ptrdiff_t>(from); call < calls.end(); ++call) {
            if (call->rfind("Mount ", 0) == 0) mounts.push_back(call->substr(6 + blocks.size()));
        }
        return mounts;
    };

    // An unmount that finds no disk leaves nothing behind: once the disk is
    // there, a mount mounts what udisks2 would.
    ASSERT_TRUE(arbiter.unmountWhole("sdg", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), DiskArb::noSuchDisk());
    fake.add({blocks + "sdg", true, std::nullopt, std::nullopt, std::nullopt, true, false, false, std::nullopt});
    fake.add({blocks + "sdg1", true, blocks + "sdg", std::nullopt, std::vector<std::string>{}, true, false, false,
              std::nullopt});
    auto from = fake.calls().size();
    ASSERT_TRUE(arbiter.mountWhole("sdg", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), std::nullopt);
    EXPECT_EQ(mountsSince(from), (std::vector<std::string>{"sdg1"}));

    // Nor does one that had nothing to take down.
    fake.add({blocks + "sdi", true, std::nullopt, std::nullopt, std::nullopt, true, false, false, std::nullopt});
    fake.add({blocks + "sdi1", true, blocks + "sdi", std::nullopt, std::vector<std::string>{}, true, false, false,
              std::nullopt});
    ASSERT_TRUE(arbiter.unmountWhole("sdi", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), std::nullopt);
    from = fake.calls().size();
    ASSERT_TRUE(arbiter.mountWhole("sdi", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), std::nullopt);
    EXPECT_EQ(mountsSince(from), (std::vector<std::string>{"sdi1"}));

    // Nor does one refused before it took anything down.
    fake.failNext(blocks + "sde5", "Unmount", "org.freedesktop.UDisks2.Error.DeviceBusy", "target is busy");
    ASSERT_TRUE(arbiter.unmountWhole("sde", answer.completion()).ok());
    EXPECT_EQ(answer.wait()->status, DAReturn::busy);
    from = fake.calls().size();
    ASSERT_TRUE(arbiter.mountWhole("sde", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), std::nullopt);
    EXPECT_EQ(mountsSince(from), (std::vector<std::string>{"sde1"}));

    // Nor one cancelled before it began, which says so.
    fake.answerListings(FakeUDisks::Listing::held);
    const auto held = arbiter.unmountWhole("sdc", answer.completion());
    ASSERT_TRUE(held.ok());
    arbiter.cancel(held.value());
    fake.releaseListings();
    EXPECT_EQ(answer.wait(), DiskArb::cancelledUntouched());
    EXPECT_FALSE(fake.mountPointsOf(blocks + "sdc").empty());
    fake.answerListings(FakeUDisks::Listing::answered);
    from = fake.calls().size();
    ASSERT_TRUE(arbiter.mountWhole("sdc", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), std::nullopt);
    EXPECT_TRUE(mountsSince(from).empty()) << "mounted already";
}

TEST(HostDiskArb, StartingARequestNeverWaitsForTheBus)
{
    FakeMachine machine;
    auto& fake = machine.fake;
    HostDiskArb arbiter(machine.sources());
    AnswerWaiter answer;

    // udisks2 is slow to list: the request starts at once and answers later.
    fake.answerListings(FakeUDisks::Listing::held, std::chrono::seconds(3));
    ASSERT_TRUE(arbiter.unmountWhole("sdb", answer.completion()).ok());
    EXPECT_EQ(fake.listingsAnswered(), 0) << "the start waited for udisks2";
    fake.releaseListings();
    EXPECT_EQ(answer.wait(), std::nullopt);
    EXPECT_TRUE(fake.mountPointsOf(blocks + "sdb1").empty());

    // A request cancelled while the listing is held unmounts nothing, and says so.
    fake.answerListings(FakeUDisks::Listing::held);
    const auto held = arbiter.unmountWhole("sdc", answer.completion());
    ASSERT_TRUE(held.ok());
    arbiter.cancel(held.value());
    fake.releaseListings();
    EXPECT_EQ(answer.wait(), DiskArb::cancelledUntouched());
    EXPECT_FALSE(fake.mountPointsOf(blocks + "sdc").empty());

    // A bus that goes away during the listing leaves the request unanswered:
    // the requester's own limit decides, as when nothing answers.
    fake.answerListings(FakeUDisks::Listing::hangUp);
    ASSERT_TRUE(arbiter.mountWhole("sdb", answer.completion()).ok());
    EXPECT_EQ(answer.waitFor(std::chrono::milliseconds(500)), std::nullopt) << "answered as if the disk were not there";
    auto connection = fake.connect();
    ASSERT_TRUE(connection.ok());
    const auto listed = connection->fileSystemsOf(blocks + "sdb");
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(UDisks::outcomeOf(UDisks::Step::lookUp, listed.error()).kind, UDisks::Outcome::Kind::noAnswer)
        << listed.error().errorName;
}

TEST(HostDiskArb, NoBusMeansNoDisk)
{
    HostDiskArb::Sources sources;
    sources.connect = []() -> Support::Result<UDisks::Connection, UDisks::Reply> {
        return Support::failure(UDisks::Reply{"org.freedesktop.DBus.Error.NoServer", "no bus here"});
    };
    HostDiskArb arbiter(sources);
    AnswerWaiter answer;
    for (const bool unmount : {true, false}) {
        const auto started = unmount ? arbiter.unmountWhole("sdb", answer.completion())
                                     : arbiter.mountWhole("sdb", answer.completion());
        ASSERT_TRUE(started.ok());
        EXPECT_EQ(answer.wait(), DiskArb::noSuchDisk());
    }
}

namespace {

// The machine of `machineObjects` with what udisks2 says of taking sdb's
// layers down: its drive, the mirror's array, the logical volume, and the
// second encrypted partition's unlocked device.
std::vector<FakeUDisks::Object> ejectObjects()
{
    auto objects = machineObjects();
    for (auto& object : objects) {
        if (object.path == blocks + "sdb") object.drive = "/org/freedesktop/UDisks2/drives/USB_Disk";
        if (object.path == blocks + "md127") object.mdraid = "/org/freedesktop/UDisks2/mdraid/mirror";
        if (object.path == blocks + "dm_2d3") object.logicalVolume = "/org/freedesktop/UDisks2/lvm/vg/data";
    }
    FakeUDisks::Object unlocked;
    unlocked.path = blocks + "dm_2d2";
    unlocked.cryptoBacking = blocks + "sdb5";
    unlocked.deviceNumber = UDisks::DeviceNumber{253, 2};
    objects.push_back(unlocked);
    return objects;
}

std::vector<std::string> takingDown(const std::vector<std::string>& calls)
{
    std::vector<std::string> found;
    for (const auto& call : calls) {
        for (const char* member : {"Lock ", "Stop ", "Deactivate ", "Eject "}) {
            if (call.rfind(member, 0) == 0) found.push_back(call);
        }
    }
    return found;
}

} // namespace

TEST(HostDiskArb, AnEjectTakesDownTheLayersBuiltOnTheDiskThenEjectsIt)
{
    TestSupport::TemporaryFolder folder;
    FakeUDisks fake{ejectObjects()};
    writeSysfs(folder / "sys");
    fake.mirrorMountsTo((folder / "mountinfo").string());
    HostDiskArb::Sources sources;
    sources.sys = (folder / "sys").string();
    sources.mountInfo = (folder / "mountinfo").string();
    sources.connect = [&fake] { return fake.connect(); };
    HostDiskArb arbiter(sources);
    AnswerWaiter answer;
    const std::string drive = "/org/freedesktop/UDisks2/drives/USB_Disk";

    // Still mounted: refused before anything is taken down.
    ASSERT_TRUE(arbiter.ejectWhole("sdb", {"sdd"}, answer.completion()).ok());
    const auto mounted = answer.wait();
    ASSERT_TRUE(mounted);
    EXPECT_EQ(mounted->status, DAReturn::busy);
    ASSERT_TRUE(arbiter.unmountWhole("sdb", answer.completion()).ok());
    ASSERT_EQ(answer.wait(), std::nullopt);

    // The mirror is also built on sdd: sdb alone is not ejected.
    ASSERT_TRUE(arbiter.ejectWhole("sdb", {}, answer.completion()).ok());
    EXPECT_EQ(answer.wait(), (Dissenter{DAReturn::busy, std::string("md127 is also built on sdd, which is not being ejected")}));
    EXPECT_TRUE(takingDown(fake.calls()).empty());

    // Leaving with sdd, every layer goes, the logical volume before the
    // encryption it lies in, and the drive is ejected last.
    ASSERT_TRUE(arbiter.ejectWhole("sdb", {"sdd"}, answer.completion()).ok());
    EXPECT_EQ(answer.wait(), std::nullopt);
    auto calls = takingDown(fake.calls());
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls.front(), "Deactivate /org/freedesktop/UDisks2/lvm/vg/data");
    EXPECT_EQ(calls.back(), "Eject " + drive);
    std::sort(calls.begin() + 1, calls.end() - 1);
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.end() - 1),
              (std::vector<std::string>{"Lock " + blocks + "sdb3", "Lock " + blocks + "sdb5",
                                        "Stop /org/freedesktop/UDisks2/mdraid/mirror"}));

    // A drive that takes no eject request is left as it is; a refused eject says why.
    fake.failNext(drive, "Eject", "org.freedesktop.UDisks2.Error.NotSupported", "not an ejectable drive");
    ASSERT_TRUE(arbiter.ejectWhole("sdb", {"sdd"}, answer.completion()).ok());
    EXPECT_EQ(answer.wait(), std::nullopt);
    fake.failNext(drive, "Eject", "org.freedesktop.UDisks2.Error.Failed", "the drive did not answer");
    ASSERT_TRUE(arbiter.ejectWhole("sdb", {"sdd"}, answer.completion()).ok());
    EXPECT_EQ(answer.wait(), (Dissenter{DAReturn::error, std::string("the drive did not answer")}));

    // A layer shared with other disks is unmounted by its kernel name; no other name passes.
    EXPECT_TRUE(arbiter.unmountWhole("dm-3", answer.completion()).ok());
    answer.wait();
    EXPECT_FALSE(arbiter.unmountWhole("dm-3/../sda", {}).ok());
    EXPECT_FALSE(arbiter.ejectWhole("dm-3", {}, {}).ok()) << "only whole disks are ejected";
}
