/*
 * Tests the two questions asked before a drive is unmounted: whether a running backup writes to
 * it, and which processes hold files open on it. Fakes stand in for the backup tool and the list
 * of open files; they return what a test sets, and the backup fake also records how it was asked.
 * The checks cover the answers and also the cost: no needless question, and a time limit on each
 * backup query.
 */
#include "DriveKit/check/Checker.h"

#include <gtest/gtest.h>

using namespace DriveKit;

namespace {

// A backup tool that answers as told and counts how often it is asked.
struct CountingBackups final : Platform::BackupStatus {
    bool running = false;
    std::vector<std::string> destinations;
    // Mutable because the overridden questions are const, yet have to be counted.
    mutable int statusRuns = 0;
    mutable int destinationRuns = 0;
    // Holds the limit of the latest question only, so a destinations call overwrites what the
    // status call left.
    mutable Support::Duration limitSeen{};

    bool isRunning(Support::Duration limit) const override
    {
        ++statusRuns;
        limitSeen = limit;
        return running;
    }
    std::vector<std::string> destinationMountPoints(Support::Duration limit) const override
    {
        ++destinationRuns;
        limitSeen = limit;
        return destinations;
    }
};

Drive driveWith(std::vector<std::optional<std::string>> mountPoints)
{
    Drive drive;
    drive.bsdName = "disk6";
    drive.transport = Transport::usb;
    // Each entry uses up a slice number, mounted or not: the second of three becomes disk6s2 even
    // when it has no mount point.
    int slice = 1;
    for (auto& mountPoint : mountPoints) {
        Volume volume;
        volume.bsdName = "disk6s" + std::to_string(slice++);
        volume.mountPoint = std::move(mountPoint);
        drive.volumes.push_back(std::move(volume));
    }
    return drive;
}

Platform::OpenFiles::Use use(std::string mountPoint, std::int64_t pid, std::string command, std::string descriptor,
                             std::string path)
{
    return {std::move(mountPoint), pid, std::move(command), std::move(descriptor), std::move(path)};
}

struct ListedFiles final : Platform::OpenFiles {
    Listing listing;
    // Ignores the mount points and the limit and returns the whole listing, so a test must make
    // the listing fit the mount points it passes.
    Listing usesUnder(const std::vector<std::string>&, Support::Duration) const override { return listing; }
};

} // namespace

TEST(CheckProbes, ABackupCountsOnlyWhenItWritesToAVolumeOfTheDrive)
{
    struct Case {
        const char* name;
        bool running;
        std::vector<std::string> destinations;
        bool answer;
        int destinationRuns;
    };
    // A destination has to equal a mount point exactly, and one match among several is enough. The
    // run count of 0 in the first case keeps the second question from being asked when its answer
    // could not matter.
    const Case cases[] = {
        {"no backup runs: the destinations are not asked for", false, {"/Volumes/Backup"}, false, 0},
        {"a running backup whose only destination is mounted elsewhere", true, {"/Volumes/Elsewhere"}, false, 1},
        {"a destination inside a volume of the drive is not one of its volumes", true, {"/Volumes/Backup/sub"}, false, 1},
        {"a running backup to a volume of the drive", true, {"/Volumes/Elsewhere", "/Volumes/Backup"}, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingBackups backups;
        backups.running = c.running;
        backups.destinations = c.destinations;
        EXPECT_EQ(Checker::timeMachineIsBackingUp(backups, driveWith({"/Volumes/Photos", std::nullopt, "/Volumes/Backup"})),
                  c.answer);
        EXPECT_EQ(backups.statusRuns, 1);
        EXPECT_EQ(backups.destinationRuns, c.destinationRuns);
        // With no backup running this is the status question's limit; in the other cases it is
        // that of the destinations question. Between them the cases check both.
        EXPECT_EQ(backups.limitSeen, std::chrono::seconds(10)) << "every question is bounded";
    }
}

TEST(CheckProbes, OneHolderLinePerProcessAndMountPoint)
{
    ListedFiles files;
    // Seven uses become four lines, because the first use of each process on each mount point
    // wins. Finder's "cwd" entry therefore gives the working folder line and hides a.jpg, while
    // its file under /Volumes/Work gets a line of its own. The last entry shows that an empty
    // command and PID 0 are printed as they are, with a leading space.
    files.listing.uses = {
        use("/Volumes/Photos", 412, "Finder", "cwd", "/Volumes/Photos"),
        use("/Volumes/Photos", 412, "Finder", "12", "/Volumes/Photos/a.jpg"),
        use("/Volumes/Photos", 77, "Preview", "mem", "/Volumes/Photos/lib.dylib"),
        use("/Volumes/Photos", 77, "Preview", "3", "/Volumes/Photos/a.jpg"),
        use("/Volumes/Photos", 77, "Preview", "4", "/Volumes/Photos/b.jpg"),
        use("/Volumes/Work", 412, "Finder", "20", "/Volumes/Work/notes.txt"),
        use("/Volumes/Work", 0, "", "5", "/Volumes/Work/x"),
    };
    std::vector<std::string> lines;
    EXPECT_EQ(Checker::openFileHolders(files, {"/Volumes/Photos", "/Volumes/Work"},
                                       [&](const std::string& line) { lines.push_back(line); }),
              (std::vector<std::string>{
                  "Finder (PID 412) has its working folder at /Volumes/Photos",
                  "Preview (PID 77) has /Volumes/Photos/lib.dylib open",
                  "Finder (PID 412) has /Volumes/Work/notes.txt open",
                  " (PID 0) has /Volumes/Work/x open",
              }));
    EXPECT_TRUE(lines.empty());

    // A listing cut short by its time limit says so, with what it found.
    files.listing.complete = false;
    // Leaves only Finder's working folder. The log is still empty from the first half, so the
    // single line expected below comes from this call.
    files.listing.uses.resize(1);
    EXPECT_EQ(Checker::openFileHolders(files, {"/Volumes/Photos"}, [&](const std::string& line) { lines.push_back(line); }),
              (std::vector<std::string>{"Finder (PID 412) has its working folder at /Volumes/Photos"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"Not every process could be asked about open files within 10 s; the "
                                               "unmount will tell whether something still uses the drive."}));
}
