/*
 * Checks how two readings of the mount table become unmounts and mounts, and how a mounted device
 * gets its name. The first test hands mountChanges two parsed tables and a namer callback;
 * returning no name keeps a device out of the result. The second gives kernelVolumeName a
 * temporary folder laid out like sysfs, so neither test depends on the machine's own mounts.
 */
#include "Platform/diskarb/MountChanges.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace Platform;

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
        // Dropping the five characters of "/dev/" turns "/dev/sdb1" into "sdb1".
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
    // The link dangles, since no devices folder is created; the name has to come from the link's
    // own text.
    std::filesystem::create_symlink("../../devices/pci0000:00/0000:00:14.0/usb2/2-1/block/sdb/sdb1", sys / "dev/block/8:17");
    std::filesystem::create_symlink("../../devices/virtual/block/dm-0", sys / "dev/block/253:0");
    MountTable::Mount mount;
    mount.major = 8;
    mount.minor = 17;
    // The label differs from the kernel name, so getting "sdb1" proves that sysfs is preferred to
    // the source.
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
