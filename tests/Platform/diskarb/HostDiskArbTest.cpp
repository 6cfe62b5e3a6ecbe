#include "Platform/diskarb/HostDiskArb.h"
#include "Platform/diskarb/MountChanges.h"
#include "Platform/diskarb/UDisks.h"
#include "Platform/diskarb/UdevDiskEvents.h"

#include "FakeUDisks.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

using namespace Platform;

namespace {

const std::string blocks = "/org/freedesktop/UDisks2/block_devices/";

// A USB disk sdb with a mounted partition, an unmounted one, an unlocked
// encrypted one, an LVM logical volume inside its encrypted fifth partition and a mirror
// (md127) of its fourth partition and one of sdd's; a disk sdc formatted
// without partitions; a partition of another disk; a disk sde whose unmounted
// partitions udisks2 would mount by itself (sde1) or not (an EFI system
// partition, one hinted to be ignored, one not to be mounted automatically);
// and an object that is not a block device. udisks2 names neither the logical
// volume nor the mirror as being on sdb: only the kernel's stacking does.
std::vector<FakeUDisks::Object> machineObjects()
{
    using Points = std::vector<std::string>;
    using Number = UDisks::DeviceNumber;
    const auto none = std::nullopt;
    return {
        {blocks + "sdb", true, none, none, none, true, false, false, Number{8, 16}},
        {blocks + "sdb1", true, blocks + "sdb", none, Points{"/media/ada/Work"}, true, false, false, Number{8, 17}},
        {blocks + "sdb2", true, blocks + "sdb", none, Points{}, true, false, false, Number{8, 18}},
        {blocks + "sdb3", true, blocks + "sdb", none, none, true, false, false, Number{8, 19}},
        {blocks + "sdb4", true, blocks + "sdb", none, none, true, false, false, Number{8, 20}},
        {blocks + "sdb5", true, blocks + "sdb", none, none, true, false, false, Number{8, 21}},
        {blocks + "dm_2d1", true, none, blocks + "sdb3", Points{"/media/ada/Secret"}, true, false, false, Number{253, 1}},
        {blocks + "dm_2d3", true, none, none, Points{"/media/ada/Data"}, true, false, false, Number{253, 3}},
        {blocks + "md127", true, none, none, Points{"/srv/mirror"}, true, false, false, Number{9, 127}},
        {blocks + "sdc", true, none, none, Points{"/media/ada/Whole"}, true, false, false, Number{8, 32}},
        {blocks + "sdd1", true, blocks + "sdd", none, Points{"/media/ada/Other"}, true, false, false, Number{8, 49}},
        {blocks + "sde", true, none, none, none, true, false, false, Number{8, 64}},
        {blocks + "sde1", true, blocks + "sde", none, Points{}, true, false, false, Number{8, 65}},
        {blocks + "sde2", true, blocks + "sde", none, Points{}, true, false, true, Number{8, 66}},
        {blocks + "sde3", true, blocks + "sde", none, Points{}, true, true, false, Number{8, 67}},
        {blocks + "sde4", true, blocks + "sde", none, Points{}, false, false, false, Number{8, 68}},
        {blocks + "sde5", true, blocks + "sde", none, Points{"/media/ada/Photos"}, true, false, false, Number{8, 69}},
        {blocks + "sdf", true, none, none, none, true, false, false, Number{8, 80}},
        {"/org/freedesktop/UDisks2/drives/Samsung_SSD", false, none, none, none, true, false, false, none},
    };
}

// The kernel's view of the same disks: /sys/block with partitions and the
// layers stacked on them (holders and slaves).
void writeSysfs(const std::filesystem::path& sys)
{
    namespace fs = std::filesystem;
    const auto device = [&](const fs::path& folder, const std::string& number) {
        fs::create_directories(folder);
        TestSupport::writeFile(folder / "dev", number + "\n");
    };
    const auto disk = [&](const std::string& name, const std::string& number,
                          std::vector<std::pair<std::string, std::string>> partitions) {
        device(sys / "block" / name, number);
        for (const auto& [partition, partitionNumber] : partitions) {
            device(sys / "block" / name / partition, partitionNumber);
            TestSupport::writeFile(sys / "block" / name / partition / "partition", "1\n");
        }
    };
    const auto stack = [&](const fs::path& below, const std::string& layer) {
        fs::create_directories(below / "holders" / layer);
        fs::create_directories(sys / "block" / layer / "slaves" / below.filename());
    };
    disk("sdb", "8:16", {{"sdb1", "8:17"}, {"sdb2", "8:18"}, {"sdb3", "8:19"}, {"sdb4", "8:20"}, {"sdb5", "8:21"}});
    disk("sdc", "8:32", {});
    disk("sdd", "8:48", {{"sdd1", "8:49"}, {"sdd2", "8:50"}});
    disk("sde", "8:64", {{"sde1", "8:65"}, {"sde2", "8:66"}, {"sde3", "8:67"}, {"sde4", "8:68"}, {"sde5", "8:69"}});
    disk("sdf", "8:80", {{"sdf1", "8:81"}});
    disk("sdh", "8:112", {{"sdh1", "8:113"}});
    device(sys / "block/dm-1", "253:1");
    device(sys / "block/dm-2", "253:2");
    device(sys / "block/dm-3", "253:3");
    device(sys / "block/md127", "9:127");
    stack(sys / "block/sdb/sdb3", "dm-1");
    stack(sys / "block/sdb/sdb5", "dm-2"); // LUKS …
    stack(sys / "block/dm-2", "dm-3");     // … holding an LVM physical volume with the logical volume dm-3
    stack(sys / "block/sdb/sdb4", "md127");
    stack(sys / "block/sdd/sdd2", "md127");
}

// A host arbiter asking `fake`, reading a copied sysfs and the fake's mount table.
struct FakeMachine {
    TestSupport::TemporaryFolder folder;
    FakeUDisks fake{machineObjects()};

    explicit FakeMachine(std::string otherMounts = {})
    {
        writeSysfs(folder / "sys");
        fake.mirrorMountsTo((folder / "mountinfo").string(), std::move(otherMounts));
    }

    HostDiskArb::Sources sources()
    {
        HostDiskArb::Sources made;
        made.sys = (folder / "sys").string();
        made.mountInfo = (folder / "mountinfo").string();
        made.connect = [this] { return fake.connect(); };
        return made;
    }
};

// Waits (on the real clock, with a generous bound) for a request's answer.
class AnswerWaiter {
public:
    DiskArb::Completion completion()
    {
        return [this](std::optional<Dissenter> answer) {
            std::lock_guard lock(mutex_);
            answer_ = std::move(answer);
            answered_.notify_all();
        };
    }
    std::optional<Dissenter> wait()
    {
        auto answer = waitFor(std::chrono::seconds(20));
        EXPECT_TRUE(answer.has_value()) << "no answer";
        return answer.value_or(Dissenter{});
    }
    // The answer, if one comes within `limit`.
    std::optional<std::optional<Dissenter>> waitFor(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        answered_.wait_for(lock, limit, [&] { return answer_.has_value(); });
        return std::exchange(answer_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::condition_variable answered_;
    std::optional<std::optional<Dissenter>> answer_;
};

} // namespace

TEST(UDisks, BuildsObjectPathsOnlyFromPlainNames)
{
    EXPECT_EQ(UDisks::blockObjectPath("sda"), "/org/freedesktop/UDisks2/block_devices/sda");
    EXPECT_EQ(UDisks::blockObjectPath("nvme0n1"), "/org/freedesktop/UDisks2/block_devices/nvme0n1");
    for (const char* refused : {"", "sda/../../Manager", "SDA", "sd a", "sda\n", "dm-0", "sr_0", "mmcblk0p1 ",
                                "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
        EXPECT_EQ(UDisks::blockObjectPath(refused), std::nullopt) << refused;
    }
    // udisks2's own escaping, for the names it makes itself.
    EXPECT_EQ(UDisks::escapePathComponent("dm-0"), "dm_2d0");
    EXPECT_EQ(UDisks::escapePathComponent("Disk_A1"), "Disk_A1");
    EXPECT_EQ(UDisks::escapePathComponent("a/b.c"), "a_2fb_2ec");
    EXPECT_EQ(UDisks::escapePathComponent("\xC3\xA9"), "_c3_a9");
}

TEST(UDisks, RepliesReadAsTheArbitersAnswers)
{
    using Kind = UDisks::Outcome::Kind;
    using UDisks::Step;
    struct Case {
        Step step;
        const char* errorName;
        const char* message;
        Kind kind;
        std::uint32_t status; // refusals only
    };
    const Case cases[] = {
        {Step::unmount, "", "", Kind::done, 0},
        {Step::mount, "", "", Kind::done, 0},
        {Step::unmount, "org.freedesktop.UDisks2.Error.NotMounted", "not mounted", Kind::done, 0},
        {Step::mount, "org.freedesktop.UDisks2.Error.AlreadyMounted", "already mounted", Kind::done, 0},
        {Step::mount, "org.freedesktop.UDisks2.Error.NotMounted", "odd", Kind::refused, DAReturn::error},
        {Step::unmount, "org.freedesktop.UDisks2.Error.AlreadyMounted", "odd", Kind::refused, DAReturn::error},
        {Step::unmount, "org.freedesktop.UDisks2.Error.DeviceBusy", "Error unmounting /dev/sdb1: target is busy",
         Kind::refused, DAReturn::busy},
        {Step::unmount, "org.freedesktop.UDisks2.Error.AlreadyUnmounting", "busy", Kind::refused, DAReturn::busy},
        {Step::unmount, "org.freedesktop.UDisks2.Error.NotAuthorized", "no", Kind::refused, DAReturn::notPrivileged},
        {Step::mount, "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", "ask", Kind::refused, DAReturn::notPrivileged},
        {Step::mount, "org.freedesktop.UDisks2.Error.NotAuthorizedDismissed", "dismissed", Kind::refused,
         DAReturn::notPrivileged},
        {Step::unmount, "org.freedesktop.DBus.Error.AccessDenied", "denied", Kind::refused, DAReturn::notPrivileged},
        {Step::mount, "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", "auth", Kind::refused,
         DAReturn::notPrivileged},
        {Step::mount, "org.freedesktop.UDisks2.Error.OptionNotPermitted", "opt", Kind::refused, DAReturn::notPermitted},
        {Step::unmount, "org.freedesktop.UDisks2.Error.MountedByOtherUser", "other", Kind::refused, DAReturn::notPermitted},
        {Step::mount, "org.freedesktop.UDisks2.Error.NotSupported", "ntfs", Kind::refused, DAReturn::unsupported},
        {Step::mount, "org.freedesktop.UDisks2.Error.Timedout", "slow", Kind::refused, DAReturn::notReady},
        {Step::mount, "org.freedesktop.UDisks2.Error.WouldWakeup", "asleep", Kind::refused, DAReturn::notReady},
        {Step::unmount, "org.freedesktop.UDisks2.Error.Failed", "Error unmounting: something", Kind::refused, DAReturn::error},
        {Step::unmount, "org.freedesktop.UDisks2.Error.Cancelled", "cancelled", Kind::refused, DAReturn::error},
        {Step::lookUp, "org.freedesktop.DBus.Error.UnknownObject", "no such object", Kind::noDisk, 0},
        {Step::unmount, "org.freedesktop.DBus.Error.UnknownInterface", "no filesystem", Kind::noDisk, 0},
        {Step::unmount, "org.freedesktop.DBus.Error.UnknownMethod", "no method", Kind::noDisk, 0},
        {Step::lookUp, "org.freedesktop.DBus.Error.ServiceUnknown", "not provided", Kind::noSession, 0},
        {Step::lookUp, "org.freedesktop.DBus.Error.NameHasNoOwner", "no owner", Kind::noSession, 0},
        {Step::lookUp, "org.freedesktop.DBus.Error.NoServer", "no bus", Kind::noSession, 0},
        {Step::unmount, "org.freedesktop.DBus.Error.Disconnected", "gone", Kind::noSession, 0},
        {Step::lookUp, "org.freedesktop.DBus.Error.Disconnected", "gone while listing", Kind::noAnswer, 0},
        {Step::lookUp, "org.freedesktop.DBus.Error.Spawn.ExecFailed", "cannot start", Kind::noSession, 0},
        {Step::unmount, "org.freedesktop.DBus.Error.NoReply", "no reply", Kind::noAnswer, 0},
        {Step::unmount, "org.freedesktop.DBus.Error.Timeout", "timeout", Kind::noAnswer, 0},
        {Step::mount, "org.freedesktop.DBus.Error.TimedOut", "timed out", Kind::noAnswer, 0},
        {Step::unmount, "org.freedesktop.DBus.Error.Failed", "failed", Kind::refused, DAReturn::error},
        {Step::unmount, "com.example.Strange", "strange", Kind::refused, DAReturn::error},
    };
    for (const auto& c : cases) {
        const auto outcome = UDisks::outcomeOf(c.step, UDisks::Reply{c.errorName, c.message});
        EXPECT_EQ(outcome.kind, c.kind) << c.errorName;
        if (c.kind == Kind::refused) {
            ASSERT_TRUE(outcome.dissenter) << c.errorName;
            EXPECT_EQ(outcome.dissenter->status, c.status) << c.errorName;
            EXPECT_EQ(outcome.dissenter->text, std::string(c.message)) << c.errorName;
        } else {
            EXPECT_FALSE(outcome.dissenter) << c.errorName;
        }
    }
    // A refusal without a message has no text: its status speaks for it.
    const auto silent = UDisks::outcomeOf(Step::unmount, UDisks::Reply{"org.freedesktop.UDisks2.Error.DeviceBusy", ""});
    EXPECT_EQ(silent.dissenter, (Dissenter{DAReturn::busy, std::nullopt}));
}

TEST(MountChanges, ReportsVolumesUnmountedThenMounted)
{
    const auto before = MountTable::parse(
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/ada/Work rw - exfat /dev/sdb1 rw\n"
        "41 22 8:18 / /media/ada/Old rw - vfat /dev/sdb2 rw\n"
        "50 22 0:45 / /run/user/1000 rw - tmpfs tmpfs rw\n");
    const auto after = MountTable::parse(
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/ada/Work rw - exfat /dev/sdb1 rw\n"
        "42 22 8:33 / /media/ada/Camera\\040Card rw - vfat /dev/sdc1 rw\n"
        "43 22 8:17 /photos /srv/photos rw - exfat /dev/sdb1 rw\n"
        "51 22 0:46 / /mnt/tmp rw - tmpfs tmpfs rw\n"
        "52 22 253:0 / /mnt/secret rw - ext4 /dev/mapper/secret rw\n");
    // The namer of the host reads sysfs; here a table stands in for it.
    const VolumeNamer namer = [](const MountTable::Mount& mount) -> std::optional<std::string> {
        if (mount.major == 8) return mount.source.substr(5);
        return std::nullopt;
    };
    EXPECT_EQ(mountChanges(before, after, namer),
              (std::vector<MountChange>{{false, {"sdb2", "/media/ada/Old"}}, {true, {"sdc1", "/media/ada/Camera Card"}}}))
        << "a bind mount of a folder, tmpfs and a mapper device are not volumes being mounted";
    EXPECT_TRUE(mountChanges(after, after, namer).empty());
}

TEST(MountChanges, NamesTheMountedDeviceByItsKernelName)
{
    TestSupport::TemporaryFolder sys;
    std::filesystem::create_directories(sys / "dev/block");
    std::filesystem::create_symlink("../../devices/pci0000:00/0000:00:14.0/usb2/2-1/block/sdb/sdb1", sys / "dev/block/8:17");
    std::filesystem::create_symlink("../../devices/virtual/block/dm-0", sys / "dev/block/253:0");
    MountTable::Mount mount;
    mount.major = 8;
    mount.minor = 17;
    mount.source = "/dev/disk/by-label/Work";
    EXPECT_EQ(kernelVolumeName(mount, sys.path().string()), "sdb1");
    mount.major = 253;
    mount.minor = 0;
    EXPECT_EQ(kernelVolumeName(mount, sys.path().string()), std::nullopt) << "dm-0 is not a plain name";
    mount.major = 8;
    mount.minor = 99; // no such device in sysfs: the /dev name is the fallback
    mount.source = "/dev/sdz9";
    EXPECT_EQ(kernelVolumeName(mount, sys.path().string()), "sdz9");
    mount.source = "/dev/../etc/passwd";
    EXPECT_EQ(kernelVolumeName(mount, sys.path().string()), std::nullopt);
}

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

TEST(HostDiskArb, ReportsTheDisksAttachedWhenWatchingBegins)
{
    // Whole disks as sysfs lists them; the watch reports each, then its partitions.
    std::set<std::string> disks;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block", error)) {
        const auto name = entry.path().filename().string();
        if (UDisks::blockObjectPath(name)) disks.insert(name);
    }
    std::mutex mutex;
    std::condition_variable heard;
    std::set<std::string> wholes;
    DiskArb::Callbacks callbacks;
    callbacks.diskAppeared = [&](const DiskArb::DiskEvent& event) {
        std::lock_guard lock(mutex);
        if (event.isWhole) wholes.insert(event.bsdName);
        heard.notify_all();
    };
    HostDiskArb arbiter;
    auto watch = arbiter.watch(callbacks);
    if (!watch.ok()) GTEST_SKIP() << "this machine offers no udev monitor: " << watch.error();
    {
        std::unique_lock lock(mutex);
        heard.wait_for(lock, std::chrono::seconds(20), [&] { return wholes.size() >= disks.size(); });
        EXPECT_EQ(wholes, disks);
    }
    watch.value().reset(); // unregisters and joins its thread
}

TEST(HostDiskArb, UdevEventsBecomeArrivalsAndDepartures)
{
    // Each row runs on the media state left by the rows before it: sdb is a
    // card reader, empty at first; sdc a disk with media all along.
    struct Case {
        const char* action;
        const char* devtype;
        const char* name;
        std::optional<std::uint64_t> size;
        std::vector<DiskChange> changes;
        const char* what;
    };
    const DiskArb::DiskEvent sdb{"sdb", true};
    const DiskArb::DiskEvent sdc{"sdc", true};
    const Case cases[] = {
        {"add", "disk", "sdb", 0, {{true, sdb}}, "a reader without a card arrives"},
        {"add", "disk", "sdc", 1953525168, {{true, sdc}}, "a disk arrives"},
        {"add", "partition", "sdc1", 2048, {{true, {"sdc1", false}}}, "its partition arrives"},
        {"change", "disk", "sdb", 0, {}, "still empty"},
        {"change", "disk", "sdb", 62333952, {{false, sdb}, {true, sdb}}, "a card is put in: a new drive"},
        {"change", "disk", "sdb", 62333952, {}, "the same card, changed again"},
        {"change", "disk", "sdb", std::nullopt, {}, "no size to go by"},
        {"change", "partition", "sdb1", 0, {}, "a partition changing is no arrival"},
        {"change", "disk", "sdb", 0, {{false, sdb}}, "the card is taken out"},
        {"change", "disk", "sdb", 0, {}, "empty stays empty"},
        {"change", "disk", "sdc", 1953525168, {}, "a disk with media all along"},
        {"remove", "partition", "sdc1", std::nullopt, {{false, {"sdc1", false}}}, "a partition leaves"},
        {"remove", "disk", "sdc", std::nullopt, {{false, sdc}}, "the disk leaves"},
        {"change", "disk", "sdc", 1953525168, {{false, sdc}, {true, sdc}}, "back with media after leaving"},
        {"move", "disk", "sdb", 62333952, {}, "other actions mean nothing here"},
        {"add", "disk", "dm-0", 100, {}, "not a plain disk name"},
    };
    std::set<std::string> withMedia;
    for (const auto& c : cases) {
        EXPECT_EQ(diskChangesOf(UdevBlockEvent{c.action, c.devtype, c.name, c.size}, withMedia), c.changes) << c.what;
    }
}

TEST(HostDiskArb, AWatchMayBeDestroyedFromItsOwnCallback)
{
    TestSupport::TemporaryFolder sys;
    for (const char* disk : {"sdx", "sdy", "sdz"}) std::filesystem::create_directories(sys / "block" / disk);
    HostDiskArb::Sources sources;
    sources.sys = sys.path().string();
    sources.mountInfo = (sys / "absent-mountinfo").string();
    HostDiskArb arbiter(sources);

    std::mutex mutex;
    std::condition_variable heard;
    std::unique_ptr<DiskArb::Registration> watch;
    int appeared = 0;
    bool destroyed = false;
    DiskArb::Callbacks callbacks;
    callbacks.diskAppeared = [&](const DiskArb::DiskEvent&) {
        std::unique_lock lock(mutex);
        ++appeared;
        heard.wait(lock, [&] { return watch != nullptr; });
        watch.reset(); // from inside its own callback
        destroyed = true;
        heard.notify_all();
    };
    {
        std::lock_guard lock(mutex);
        auto made = arbiter.watch(callbacks);
        if (!made.ok()) GTEST_SKIP() << "this machine offers no udev monitor: " << made.error();
        watch = std::move(made).value();
        heard.notify_all();
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(heard.wait_for(lock, std::chrono::seconds(20), [&] { return destroyed; }));
    // The thread goes on after the callback returns; it must neither call
    // again nor touch what the watch freed (the sanitizers see that).
    heard.wait_for(lock, std::chrono::milliseconds(200), [&] { return appeared > 1; });
    EXPECT_EQ(appeared, 1);
}

// Runs only where a system bus with udisks2 is there. It asks udisks2 about
// this machine's disks and about one that does not exist; it never asks for
// a real disk to be unmounted or mounted.
TEST(HostDiskArb, AsksUDisks2AboutThisMachinesDisks)
{
    auto connection = UDisks::Connection::openSystem();
    if (!connection.ok()) GTEST_SKIP() << "no system D-Bus on this machine (" << connection.error().message << ")";
    const auto running = connection->serviceIsRunning();
    if (!running.ok()) GTEST_SKIP() << "the system bus does not answer: " << running.error().message;
    if (!running.value()) GTEST_SKIP() << "udisks2 is not running on this machine's system bus";

    // A disk udisks2 does not know.
    const auto missing = connection->fileSystemsOf(*UDisks::blockObjectPath("pelloranabsent0"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(UDisks::outcomeOf(UDisks::Step::lookUp, missing.error()).kind, UDisks::Outcome::Kind::noDisk);
    HostDiskArb arbiter;
    AnswerWaiter answer;
    ASSERT_TRUE(arbiter.unmountWhole("pelloranabsent0", answer.completion()).ok());
    EXPECT_EQ(answer.wait(), DiskArb::noSuchDisk());
    ASSERT_TRUE(arbiter.ejectWhole("pelloranabsent0", {}, answer.completion()).ok());
    EXPECT_EQ(answer.wait(), DiskArb::noSuchDisk()) << "an eject of a disk the system does not have";
    const auto listedBlocks = connection->blocks();
    ASSERT_TRUE(listedBlocks.ok()) << listedBlocks.error().message;

    // Every disk udisks2 lists has a block device, and its file systems' mount
    // points are absolute paths.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block", error)) {
        const auto path = UDisks::blockObjectPath(entry.path().filename().string());
        if (!path) continue;
        const auto listed = connection->fileSystemsOf(*path);
        if (!listed.ok()) continue; // udisks2 leaves some disks out (zram, loop devices without backing)
        for (const auto& fileSystem : listed.value()) {
            for (const auto& point : fileSystem.mountPoints) EXPECT_EQ(point.front(), '/') << fileSystem.objectPath;
        }
    }

    // While tests run, the system bus connection refuses to unmount or mount
    // anything, before a call leaves this process.
    const auto refused = connection->unmount(*UDisks::blockObjectPath("pelloranabsent0"));
    EXPECT_EQ(refused.message, "Pelloran doesn't unmount or mount real disks while its tests run");
    for (const auto& call : {connection->eject("/org/freedesktop/UDisks2/drives/pelloranabsent"),
                             connection->lock(*UDisks::blockObjectPath("pelloranabsent0")),
                             connection->stopArray("/org/freedesktop/UDisks2/mdraid/pelloranabsent"),
                             connection->deactivate("/org/freedesktop/UDisks2/lvm/pelloranabsent/lv")}) {
        EXPECT_EQ(call.message, "Pelloran doesn't unmount or mount real disks while its tests run");
    }
    EXPECT_EQ(UDisks::outcomeOf(UDisks::Step::unmount, refused).kind, UDisks::Outcome::Kind::refused);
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
