/*
 * Checks the rules that tell user volumes, the boot volume and paths below a mount point apart,
 * for the Mac's conventions and the host's. The first two tests run tables of plain strings
 * through MountConventions, so nothing needs to be mounted. The last one checks which set of
 * conventions a Machine leads to.
 */
#include "Platform/Machine.h"
#include "Platform/MountConventions.h"

#include <gtest/gtest.h>

using Platform::MountConventions;

TEST(MountConventions, UserVolumesOnEachSide)
{
    struct Case {
        const char* mountPoint;
        bool onMac;
        bool onHost;
    };
    // Prefixes must end at a component, so /mediastore and /mnt2/scratch are refused. The roots
    // differ: /media and /mnt count themselves, /run/media counts only for what lies below it, and
    // /Volumes needs its slash.
    const Case cases[] = {
        {"/Volumes/Work", true, false},
        {"/Volumes/", true, false},
        {"/Volumes", false, false},
        {"/media/alex/Photos", false, true},
        {"/media", false, true},
        {"/mediastore", false, false},
        {"/run/media/alex/CAMERA", false, true},
        {"/run/media", false, false},
        {"/mnt", false, true},
        {"/mnt/scratch", false, true},
        {"/mnt2/scratch", false, false},
        {"/", false, false},
        {"/home/alex", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MountConventions::mac().isUserVolume(c.mountPoint), c.onMac) << c.mountPoint;
        EXPECT_EQ(MountConventions::host().isUserVolume(c.mountPoint), c.onHost) << c.mountPoint;
    }
    for (const auto& conventions : {MountConventions::mac(), MountConventions::host()}) {
        EXPECT_TRUE(conventions.isBootVolume("/"));
        EXPECT_FALSE(conventions.isBootVolume("/boot"));
        EXPECT_FALSE(conventions.isBootVolume(""));
    }
}

TEST(MountConventions, PathsLieBelowMountPointsByWholeComponents)
{
    struct Case {
        const char* path;
        const char* mountPoint;
        bool lies;
    };
    // A mount point lies below itself, and a slash at its end changes nothing. A relative or empty
    // path lies nowhere, not even below "/", and an empty mount point holds nothing.
    const Case cases[] = {
        {"/Volumes/Work/src", "/Volumes/Work", true},   {"/Volumes/Work", "/Volumes/Work", true},
        {"/Volumes/Work 2/src", "/Volumes/Work", false}, {"/Volumes/Workshop", "/Volumes/Work", false},
        {"/Volumes/Work/src", "/Volumes/Work/", true},   {"/anything", "/", true},
        {"relative", "/", false},                        {"", "/", false},
        {"/x", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MountConventions::lies(c.path, c.mountPoint), c.lies) << c.path << " in " << c.mountPoint;
}

TEST(MountConventions, ChosenByTheMachine)
{
    EXPECT_EQ(MountConventions::of(Platform::Machine::host()), MountConventions::host());
    // Format, version and name are enough for a description to parse; a simulated machine gets the
    // Mac's conventions even when the tests run on Linux.
    auto machine = Platform::SimulatedMachine::parse(R"({"format": "pelloran-machine", "version": 1, "name": "m"})");
    ASSERT_TRUE(machine.ok());
    EXPECT_EQ(MountConventions::of(Platform::Machine::simulated(machine.value())), MountConventions::mac());
}
