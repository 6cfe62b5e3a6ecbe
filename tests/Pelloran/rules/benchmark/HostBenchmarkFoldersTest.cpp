#include "Pelloran/rules/benchmark/BenchmarkFolders.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace Pelloran;
namespace fs = std::filesystem;

namespace {

// A small /sys: sda with sda1 and sda2, sdb whole, nvme0n1, and dm-0 (LVM) over sda2 and nvme0n1.
struct FakeSys {
    TestSupport::TemporaryFolder root;

    fs::path sys() const { return root / "sys"; }

    void device(const std::string& relative, const std::string& name, const std::string& number, bool partition)
    {
        const auto folder = sys() / "devices" / relative;
        fs::create_directories(folder);
        if (partition) TestSupport::writeFile(folder / "partition", "1\n");
        fs::create_directories(sys() / "class" / "block");
        fs::create_directories(sys() / "dev" / "block");
        fs::create_symlink(fs::relative(folder, sys() / "class" / "block"), sys() / "class" / "block" / name);
        fs::create_symlink(fs::relative(folder, sys() / "dev" / "block"), sys() / "dev" / "block" / number);
    }

    FakeSys()
    {
        device("pci0/ata1/block/sda", "sda", "8:0", false);
        device("pci0/ata1/block/sda/sda1", "sda1", "8:1", true);
        device("pci0/ata1/block/sda/sda2", "sda2", "8:2", true);
        device("pci0/ata2/block/sdb", "sdb", "8:16", false);
        device("pci0/nvme/block/nvme0n1", "nvme0n1", "259:0", false);
        device("virtual/block/dm-0", "dm-0", "253:0", false);
        fs::create_directories(sys() / "devices/virtual/block/dm-0/slaves");
        fs::create_symlink("../../../pci0/ata1/block/sda/sda2", sys() / "devices/virtual/block/dm-0/slaves/sda2");
        fs::create_symlink("../../../pci0/nvme/block/nvme0n1", sys() / "devices/virtual/block/dm-0/slaves/nvme0n1");
    }

    // Makes the folder's own device number stand for a device of the fake /sys.
    void folderIs(const fs::path& folder, const std::string& relative)
    {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        const auto number = std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
        std::error_code error;
        fs::remove(sys() / "dev" / "block" / number, error);
        fs::create_symlink(fs::relative(sys() / "devices" / relative, sys() / "dev" / "block"), sys() / "dev" / "block" / number);
    }
};

std::string driveNamed(const std::string& bsdName) { return bsdName; }

} // namespace

TEST(HostBenchmarkFolders, FindsTheDrivesBelowADevice)
{
    FakeSys fake;
    const HostBenchmarkFolders folders({fake.sys(), fake.root / "mountinfo"});
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"sda", {"sda"}},       {"sda1", {"sda"}}, {"sdb", {"sdb"}}, {"dm-0", {"nvme0n1", "sda"}},
        {"nvme0n1", {"nvme0n1"}}, {"sdz", {}},       {"../sda", {}},   {"", {}},
    };
    for (const auto& [device, drives] : cases) EXPECT_EQ(folders.drivesBelow(device), drives) << device;
}

TEST(HostBenchmarkFolders, PlacesAFolderOnItsDrive)
{
    FakeSys fake;
    TestSupport::TemporaryFolder folder;
    const HostBenchmarkFolders folders({fake.sys(), fake.root / "mountinfo"});
    using Place = BenchmarkFolders::Place;
    struct Case {
        const char* device;
        const char* drive;
        Place place;
    };
    const Case cases[] = {
        {"pci0/ata1/block/sda/sda1", "sda", Place::onDrive},
        {"pci0/ata1/block/sda/sda1", "sdb", Place::elsewhere},
        {"pci0/ata2/block/sdb", "sdb", Place::onDrive},
        {"virtual/block/dm-0", "nvme0n1", Place::onDrive}, // LVM over two drives: on both
        {"virtual/block/dm-0", "sda", Place::onDrive},
        {"virtual/block/dm-0", "sdb", Place::elsewhere},
    };
    for (const auto& c : cases) {
        fake.folderIs(folder.path(), c.device);
        EXPECT_EQ(folders.place(folder.path(), driveNamed(c.drive)), c.place) << c.device << " on " << c.drive;
    }
    EXPECT_EQ(folders.place(folder / "missing", driveNamed("sda")), Place::unknown);

    // Without a block device of its own, the mount that holds the folder tells.
    FakeSys bare;
    fs::remove_all(bare.sys() / "dev" / "block");
    const HostBenchmarkFolders byMount({bare.sys(), bare.root / "mountinfo"});
    const auto mountLine = [&](const std::string& type, const std::string& source) {
        TestSupport::writeFile(bare.root / "mountinfo",
                               "22 1 0:21 / / rw - ext4 /dev/sdb rw\n30 22 0:45 / " + folder.path().string() +
                                   " rw,relatime - " + type + " " + source + " rw\n");
    };
    mountLine("tmpfs", "tmpfs");
    EXPECT_EQ(byMount.place(folder.path(), driveNamed("sda")), Place::elsewhere);
    mountLine("btrfs", "/dev/sda1");
    EXPECT_EQ(byMount.place(folder.path(), driveNamed("sda")), Place::onDrive);
    EXPECT_EQ(byMount.place(folder.path(), driveNamed("sdb")), Place::elsewhere);
    mountLine("overlay", "overlay");
    EXPECT_EQ(byMount.place(folder.path(), driveNamed("sda")), Place::unknown);
}

TEST(HostBenchmarkFolders, FreeSpaceOfARealFolder)
{
    TestSupport::TemporaryFolder folder;
    const auto space = HostBenchmarkFolders().freeSpace(folder.path());
    ASSERT_TRUE(space);
    EXPECT_GT(space->total, 0);
    EXPECT_GE(space->free, 0);
    EXPECT_LE(space->free, space->total);
    EXPECT_EQ(HostBenchmarkFolders().freeSpace(folder / "missing"), std::nullopt);
}

// The folder chooser opens where the person may write the test file on the
// volume: its mount point when they may write there ("/media/alice/Travel");
// else, for a volume whose top belongs to the system ("/" of the computer's
// own disk), their home folder when it lies on that volume, or else a folder
// of theirs at its top ("/mnt/data/alice"); with none of these, the mount point.
TEST(HostBenchmarkFolders, TheChooserOpensAtAFolderThePersonMayWriteOnTheVolume)
{
    TestSupport::TemporaryFolder volume;
    fs::create_directories(volume / "home" / "alice");
    fs::create_directories(volume / "srv");
    fs::create_directories(volume / "data");
    const fs::path elsewhere = "/proc"; // a folder on another file system
    struct Case {
        const char* name;
        fs::path home;
        std::vector<fs::path> writable; // besides these, nothing may be written
        fs::path opens;
    };
    const std::vector<Case> cases{
        {"a volume the person may write at its top", volume / "home" / "alice", {volume.path(), volume / "home" / "alice"}, volume.path()},
        {"the system's volume: the home folder on it", volume / "home" / "alice", {volume / "home" / "alice", volume / "data"},
         volume / "home" / "alice"},
        {"the home folder on another volume: a folder of theirs at the top", elsewhere, {volume / "data"}, volume / "data"},
        {"a home folder they may not write: a folder of theirs", volume / "home" / "alice", {volume / "data"}, volume / "data"},
        {"nothing of theirs on the volume: its mount point", elsewhere, {}, volume.path()},
    };
    for (const Case& c : cases) {
        HostBenchmarkFolders::Roots roots;
        roots.home = c.home;
        roots.mayWriteIn = [writable = c.writable](const fs::path& folder) {
            return std::find(writable.begin(), writable.end(), folder) != writable.end();
        };
        EXPECT_EQ(HostBenchmarkFolders(roots).startFolder(volume.path()), c.opens) << c.name;
    }
    // This user's own rights, unless a test gives them: a folder they made is one they may write in.
    HostBenchmarkFolders::Roots own;
    own.home = elsewhere;
    EXPECT_EQ(HostBenchmarkFolders(own).startFolder(volume.path()), volume.path());
}
