/*
 * Checks how open files under given mount points are found, first from a made-up /proc folder and
 * then from simulated processes in a JSON section. Both give the same kind of listing: the uses
 * found, and a flag that says whether every process was looked at before the time limit. Manual
 * clocks make the limits exact, and the parser for maps lines is also tested on its own.
 */
#include "Platform/probes/OpenFiles.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using Platform::HostOpenFiles;
using Platform::OpenFiles;
namespace fs = std::filesystem;

namespace {

// A /proc folder of our own: each process a folder with comm, cwd, root, exe,
// maps and fd/<n>, the links pointing wherever the test says (they need not exist).
struct FakeProc {
    TestSupport::TemporaryFolder folder;

    // A link left as nullopt is not created at all, which gives the reader a process whose cwd,
    // root or exe cannot be read.
    struct Process {
        int pid;
        std::string command;
        std::optional<std::string> cwd, root, exe;
        std::string maps;
        std::vector<std::pair<int, std::string>> fds;
    };

    // Making the fd folder first also makes the process's own folder, which the files and links
    // after it need. The streams are temporaries, closed at the end of their statements, so the
    // text is on disk before a test reads it. The command gets a trailing newline, as in the
    // kernel's comm file, and the expected uses have none, so the reader must strip it.
    void add(const Process& process)
    {
        const auto dir = folder.path() / std::to_string(process.pid);
        fs::create_directories(dir / "fd");
        std::ofstream(dir / "comm") << process.command << "\n";
        std::ofstream(dir / "maps") << process.maps;
        if (process.cwd) fs::create_symlink(*process.cwd, dir / "cwd");
        if (process.root) fs::create_symlink(*process.root, dir / "root");
        if (process.exe) fs::create_symlink(*process.exe, dir / "exe");
        for (const auto& [fd, target] : process.fds) fs::create_symlink(target, dir / "fd" / std::to_string(fd));
    }
};

// Passes its values on by position, so their order has to match that of Use: mount point, pid,
// command, descriptor, path.
OpenFiles::Use use(std::string mountPoint, std::int64_t pid, std::string command, std::string descriptor, std::string path)
{
    return {std::move(mountPoint), pid, std::move(command), std::move(descriptor), std::move(path)};
}

} // namespace

TEST(OpenFiles, ReadsEveryKindOfUseFromProc)
{
    FakeProc proc;
    proc.add({412, "nautilus", "/media/ada/Photos/2024", "/", "/usr/bin/nautilus", "", {{3, "/media/ada/Photos/a.jpg"}}});
    // The program file appears both as exe and in maps but is expected once, as "txt". The deleted
    // library is mapped twice and expected once, as "mem". The terminal and the socket lie under
    // no mount point and give nothing.
    proc.add({77, "vlc", "/home/ada", "/", "/media/ada/Photos/bin/vlc",
              "55d0c0a00000-55d0c0a10000 r-xp 00000000 08:21 1234     /media/ada/Photos/bin/vlc\n"
              "7f0000000000-7f0000001000 r--p 00000000 08:21 99       /media/ada/Photos/lib/libav.so (deleted)\n"
              "7f0000001000-7f0000002000 rw-p 00000000 00:00 0 \n"
              "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0        [stack]\n"
              "7f0000002000-7f0000003000 r--p 00001000 08:21 99       /media/ada/Photos/lib/libav.so (deleted)\n",
              {{0, "/dev/pts/1"}, {9, "/media/ada/Photos/clip.mp4 (deleted)"}, {4, "socket:[12345]"}}});
    // "/media/ada/Photos 2/x" begins with the text of a mount point without lying under it, so a
    // plain prefix comparison would wrongly report descriptor 5.
    proc.add({900, "rsync", "/", "/", "/usr/bin/rsync", "", {{5, "/media/ada/Photos 2/x"}, {6, "/media/ada/Work/y"}}});
    fs::create_directories(proc.folder.path() / "self"); // not a process

    const HostOpenFiles files(proc.folder.path().string());
    const auto listing = files.usesUnder({"/media/ada/Photos", "/media/ada/Work"}, std::chrono::seconds(10));
    EXPECT_TRUE(listing.complete);
    // Processes come in numeric order of pid: 77 stands before 412, although it was added later
    // and sorts after it as text. Within a process the working folder and the program file come
    // before mappings and descriptors. The kernel's " (deleted)" mark is gone from the paths.
    EXPECT_EQ(listing.uses, (std::vector<OpenFiles::Use>{
                                use("/media/ada/Photos", 77, "vlc", "txt", "/media/ada/Photos/bin/vlc"),
                                use("/media/ada/Photos", 77, "vlc", "mem", "/media/ada/Photos/lib/libav.so"),
                                use("/media/ada/Photos", 77, "vlc", "9", "/media/ada/Photos/clip.mp4"),
                                use("/media/ada/Photos", 412, "nautilus", "cwd", "/media/ada/Photos/2024"),
                                use("/media/ada/Photos", 412, "nautilus", "3", "/media/ada/Photos/a.jpg"),
                                use("/media/ada/Work", 900, "rsync", "6", "/media/ada/Work/y"),
                            }));
    EXPECT_TRUE(files.usesUnder({}, std::chrono::seconds(10)).uses.empty());
}

TEST(OpenFiles, StopsAtItsTimeLimit)
{
    FakeProc proc;
    proc.add({1, "init", "/", "/", std::nullopt, "", {}});
    Support::ManualClock clock;
    const HostOpenFiles files(proc.folder.path().string(), clock);
    // With a limit of zero the time is up at once, even though nobody moves the manual clock, so
    // the listing must admit that it is incomplete.
    const auto listing = files.usesUnder({"/media/ada/Photos"}, Support::Duration::zero());
    EXPECT_FALSE(listing.complete);

    const HostOpenFiles missing((proc.folder.path() / "nowhere").string(), clock);
    EXPECT_FALSE(missing.usesUnder({"/media/ada/Photos"}, std::chrono::seconds(1)).complete)
        << "a /proc that cannot be read looked at nothing";
}

TEST(OpenFiles, MapsLines)
{
    struct Case {
        std::string line;
        std::optional<std::string> path;
    };
    // The path is what follows the fifth field, up to the end of the line, so blanks inside it are
    // kept. It counts only when it starts with a slash, which rules out "[heap]" and
    // "relative/path" as well as lines that have no path.
    const Case cases[] = {
        {"00400000-00452000 r-xp 00000000 08:02 173521      /usr/bin/dbus-daemon", "/usr/bin/dbus-daemon"},
        {"7f2c-7f2d r--p 00000000 08:21 99 /media/a b/lib.so (deleted)", "/media/a b/lib.so"},
        // A deleted file whose own name ends in the mark: only the kernel's mark goes.
        {"7f2c-7f2d r--p 00000000 08:21 99 /media/a/old (deleted) (deleted)", "/media/a/old (deleted)"},
        {"7f2c-7f2d r--p 00000000 08:21 99\t/x", "/x"},
        {"00e03000-00e24000 rw-p 00000000 00:00 0                                  [heap]", std::nullopt},
        {"7f2c-7f2d rw-p 00000000 00:00 0", std::nullopt},
        {"7f2c-7f2d rw-p 00000000 00:00 0   ", std::nullopt},
        {"garbage", std::nullopt},
        {"", std::nullopt},
        {"a b c d e relative/path", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto path = HostOpenFiles::mappedPath(c.line);
        // The result is copied into an optional string so that both sides of the comparison have
        // the same type.
        EXPECT_EQ(path ? std::optional<std::string>(*path) : std::nullopt, c.path) << c.line;
    }
    // A path mapped more than once is listed once, at the place where it was first seen.
    EXPECT_EQ(HostOpenFiles::mappedPaths("1-2 r 0 0 1 /a\n1-2 r 0 0 1 /b\n1-2 r 0 0 1 /a\n"),
              (std::vector<std::string>{"/a", "/b"}));
}

TEST(OpenFiles, SimulatedProcesses)
{
    // At 4 s a process, the first is done at 4 s and the second at 8 s. The limit of 10 s falls
    // within the third, so its file must be missing from the listing.
    const auto section = nlohmann::json::parse(R"({
      "secondsPerProcess": 4,
      "processes": [
        {"pid": 412, "command": "Finder", "cwd": "/Volumes/Photos", "files": ["/Volumes/Photos/a.jpg"]},
        {"pid": 77, "command": "Preview", "executable": "/Applications/Preview.app/x", "mapped": ["/Volumes/Photos/l.dylib"],
         "files": ["/dev/null", "/Volumes/Photos/b.jpg"]},
        {"pid": 9, "command": "late", "files": ["/Volumes/Photos/c"]}
      ]})");
    Support::ManualClock clock;
    auto made = Platform::SimulatedOpenFiles::fromSection(section, clock);
    ASSERT_TRUE(made.ok()) << made.error();
    const auto start = clock.uptime();
    const auto listing = made.value()->usesUnder({"/Volumes/Photos"}, std::chrono::seconds(10));
    EXPECT_FALSE(listing.complete) << "the third process would have taken until 12 s";
    // The clock stops at the limit itself, neither at 8 s, where the last finished process ended,
    // nor at 12 s.
    EXPECT_EQ(clock.uptime() - start, std::chrono::seconds(10));
    // Simulated descriptors are numbered from 3 by their place in "files": /dev/null takes 3
    // without being reported, so b.jpg gets 4. Processes keep the order of the section here, with
    // 412 before 77.
    EXPECT_EQ(listing.uses, (std::vector<OpenFiles::Use>{
                                use("/Volumes/Photos", 412, "Finder", "cwd", "/Volumes/Photos"),
                                use("/Volumes/Photos", 412, "Finder", "3", "/Volumes/Photos/a.jpg"),
                                use("/Volumes/Photos", 77, "Preview", "mem", "/Volumes/Photos/l.dylib"),
                                use("/Volumes/Photos", 77, "Preview", "4", "/Volumes/Photos/b.jpg"),
                            }));

    struct Bad {
        const char* section;
        const char* error;
    };
    // Each error is searched for as a part of the message. Most entries spell out the path to the
    // faulty value, with the index of the process where there is one, so that a mistake in a long
    // section can be found.
    const Bad bad[] = {
        {R"([])", "openFiles must be an object"},
        {R"({"processes": {}})", "openFiles.processes must be a list"},
        {R"({"processes": [{"command": "x"}]})", "pid"},
        {R"({"processes": [{"pid": 1, "command": "x", "files": "/a"}]})", "openFiles.processes[0].files must be a list of paths"},
        {R"({"secondsPerProcess": -1})", "openFiles.secondsPerProcess must be a number of seconds from 0 to a day"},
    };
    for (const auto& b : bad) {
        const auto refused = Platform::SimulatedOpenFiles::fromSection(nlohmann::json::parse(b.section), clock);
        ASSERT_FALSE(refused.ok()) << b.section;
        EXPECT_NE(refused.error().find(b.error), std::string::npos) << refused.error();
    }
}
