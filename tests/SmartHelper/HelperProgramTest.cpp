// The pelloran-smart-helper program as the clients start it: a socket as its
// standard input and output, no arguments, an empty environment. Only names
// that are no disk here are asked for, and the one disk it opens is a loop
// device staged for it, so no test reaches a real drive.

#include "Platform/smart/SMARTHelperProtocol.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/loop.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace Platform::SMARTHelperProtocol;
using namespace Platform::IOReturnCode;
using Platform::SMARTProtocol;

namespace {

// The status of one request's reply on the socket, or nothing when none came.
std::optional<Platform::IOReturn> ask(int socket, const Request& request)
{
    const auto bytes = encode(request);
    if (::write(socket, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return std::nullopt;
    std::array<std::uint8_t, replyHeaderSize> header{};
    std::size_t got = 0;
    while (got < header.size()) {
        const ssize_t n = ::read(socket, header.data() + got, header.size() - got);
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    const auto parsed = parseReplyHeader(header, request.operation);
    if (!parsed.ok()) return std::nullopt;
    std::vector<std::uint8_t> payload(parsed->payloadLength);
    for (std::size_t read = 0; read < payload.size();) {
        const ssize_t n = ::read(socket, payload.data() + read, payload.size() - read);
        if (n <= 0) return std::nullopt;
        read += static_cast<std::size_t>(n);
    }
    return parsed->status;
}

class Helper {
public:
    explicit Helper(std::vector<std::string> arguments = {})
    {
        int sockets[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
        socket_ = sockets[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
        posix_spawn_file_actions_adddup2(&actions, sockets[1], 1);
        std::vector<char*> argv{const_cast<char*>("pelloran-smart-helper")};
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        char* const environment[] = {nullptr};
        EXPECT_EQ(::posix_spawn(&process_, PELLORAN_SMART_HELPER, &actions, nullptr, argv.data(), environment), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(sockets[1]);
    }
    ~Helper()
    {
        if (socket_ >= 0) ::close(socket_);
        if (process_ > 0) exitStatus();
    }

    void send(std::span<const std::uint8_t> bytes) { ASSERT_EQ(::write(socket_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    // The status of the reply to `request`, or nothing when the helper sent none.
    std::optional<Platform::IOReturn> ask(const Request& request) { return ::ask(socket_, request); }

    // How many bytes the helper wrote before it ended.
    std::size_t remainingBytes()
    {
        std::size_t total = 0;
        std::array<std::uint8_t, 256> buffer{};
        ssize_t n = 0;
        while ((n = ::read(socket_, buffer.data(), buffer.size())) > 0) total += static_cast<std::size_t>(n);
        return total;
    }

    void closeInput()
    {
        ::close(socket_);
        socket_ = -1;
    }

    int exitStatus()
    {
        int status = 0;
        ::waitpid(process_, &status, 0);
        process_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int socket_ = -1;
    pid_t process_ = 0;
};

} // namespace

TEST(HelperProgram, RefusesDisksThatAreNotHere)
{
    const Request opens[] = {
        Request::open(SMARTProtocol::ata, "sdzzz"),        // not attached
        Request::open(SMARTProtocol::nvme, "nvme99n99"),   // not attached
        Request::open(SMARTProtocol::ata, "sda1"),         // a partition
        Request::open(SMARTProtocol::ata, "nvme0n1"),      // not an ATA disk
        Request::open(SMARTProtocol::nvme, "loop0"),       // not an NVMe namespace
    };
    for (const auto& open : opens) {
        Helper helper;
        EXPECT_EQ(helper.ask(open), noDevice) << open.disk;
        // Nothing is open, so nothing is sent to any drive.
        EXPECT_EQ(helper.ask(Request::of(Operation::ataReadData)), badArgument) << open.disk;
        helper.closeInput();
        EXPECT_EQ(helper.exitStatus(), 0) << open.disk;
    }
}

TEST(HelperProgram, EndsAtTheFirstRequestOffTheList)
{
    Helper helper;
    auto bytes = encode(Request::of(Operation::ataReadLog, selfTestLogAddress));
    bytes[6] = 0x80; // a vendor log
    helper.send(bytes);
    EXPECT_EQ(helper.exitStatus(), 1);
    EXPECT_EQ(helper.remainingBytes(), 0u); // no reply of any kind
}

TEST(HelperProgram, TakesNoArguments)
{
    Helper helper({"/dev/sda"});
    EXPECT_EQ(helper.exitStatus(), 2);
}

namespace {

// A stage for the helper as the set-up installs it: copies of the built
// program, one given the helper's capabilities as file capabilities, and a
// disk the helper takes for a SATA disk on a libata port whose node is the
// block device of a loop device, 0600 and owned by root. Everything an
// ordinary user must read is world-readable. Made only by root.
class Stage {
public:
    // Empty when it could be made; else why not, to skip with.
    std::string problem;

    Stage()
    {
        char folder[] = "/tmp/pelloran-helper-stage-XXXXXX";
        if (!::mkdtemp(folder)) {
            problem = std::string("no stage folder: ") + std::strerror(errno);
            return;
        }
        root_ = folder;
        std::filesystem::permissions(root_, std::filesystem::perms(0755));
        capped = root_ / "capped" / "pelloran-smart-helper";
        plain = root_ / "plain" / "pelloran-smart-helper";
        for (const auto& copy : {capped, plain}) {
            std::filesystem::create_directories(copy.parent_path());
            std::filesystem::permissions(copy.parent_path(), std::filesystem::perms(0755));
            std::filesystem::copy_file(PELLORAN_SMART_HELPER, copy);
            std::filesystem::permissions(copy, std::filesystem::perms(0755));
        }
        // setcap cap_dac_read_search,cap_sys_rawio,cap_sys_admin=p: permitted only, as the set-up gives them.
        vfs_cap_data capabilities{};
        capabilities.magic_etc = VFS_CAP_REVISION_2;
        capabilities.data[0].permitted = (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_SYS_RAWIO) | (1u << CAP_SYS_ADMIN);
        if (::setxattr(capped.c_str(), "security.capability", &capabilities, XATTR_CAPS_SZ_2, 0) != 0) {
            problem = std::string("the file system keeps no file capabilities: ") + std::strerror(errno);
            return;
        }
        if (auto loop = attachLoop(); !loop.empty()) {
            problem = loop;
            return;
        }
        // The disk's sysfs folder, below an ATA port, naming the loop device's number.
        const auto device = root_ / "devices/pci0000:00/0000:00:17.0/ata9/host9/target9:0:0/9:0:0:0/block/sdzz";
        std::filesystem::create_directories(device);
        for (auto at = device; at != root_; at = at.parent_path()) std::filesystem::permissions(at, std::filesystem::perms(0755));
        std::ofstream(device / "dev") << loopMajor_ << ":" << loopMinor_ << "\n";
        std::filesystem::permissions(device / "dev", std::filesystem::perms(0644));
        diskFolder_ = device.string();
        loopName = "loop" + std::to_string(loopMinor_);
    }

    ~Stage()
    {
        if (loopFd_ >= 0) {
            ::ioctl(loopFd_, LOOP_CLR_FD, 0);
            ::close(loopFd_);
        }
        if (!root_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
    }

    std::filesystem::path capped;
    std::filesystem::path plain;
    std::string loopName;

    // Runs `program` as the user nobody in a mount namespace of its own, where
    // /sys/block holds only the staged disk "sdzz" and /dev only its node
    // (0600, root's): the helper reads the names it checks from there.
    // Returns the socket to it, or -1 with `refused` saying why the kernel
    // would not make that world.
    struct Running {
        int socket = -1;
        pid_t process = 0;
    };
    Running start(const std::filesystem::path& program, std::string& refused) const
    {
        int sockets[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
            refused = std::strerror(errno);
            return {};
        }
        // Everything the child needs is made before it is forked: it only makes system calls.
        const std::string programPath = program.string();
        const std::string link = diskFolder_;
        const dev_t node = ::makedev(static_cast<unsigned>(loopMajor_), static_cast<unsigned>(loopMinor_));
        int reasons[2];
        if (::pipe2(reasons, O_CLOEXEC) != 0) {
            refused = std::strerror(errno);
            return {};
        }
        const pid_t child = ::fork();
        if (child == 0) {
            const auto fail = [&](int step) {
                const int error = errno;
                const int said[2] = {step, error};
                (void)!::write(reasons[1], said, sizeof said);
                ::_exit(77);
            };
            if (::unshare(CLONE_NEWNS) != 0) fail(1);
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail(2);
            if (::mount("tmpfs", "/sys/block", "tmpfs", 0, "mode=0755") != 0) fail(3);
            if (::symlink(link.c_str(), "/sys/block/sdzz") != 0) fail(4);
            if (::mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") != 0) fail(5);
            if (::mknod("/dev/sdzz", S_IFBLK | 0600, node) != 0) fail(6);
            if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
                fail(7);
            }
            if (::dup2(sockets[1], 0) < 0 || ::dup2(sockets[1], 1) < 0) fail(8);
            char name[] = "pelloran-smart-helper";
            char* const argv[] = {name, nullptr};
            char* const environment[] = {nullptr};
            ::execve(programPath.c_str(), argv, environment);
            fail(9);
        }
        ::close(sockets[1]);
        ::close(reasons[1]);
        int said[2] = {0, 0};
        const auto got = ::read(reasons[0], said, sizeof said);
        ::close(reasons[0]);
        if (child < 0 || got == static_cast<ssize_t>(sizeof said)) {
            static const char* steps[] = {"", "a mount namespace", "a private mount tree", "a mount on /sys/block",
                                          "a link in /sys/block", "a mount on /dev", "a device node",
                                          "the user nobody", "the socket", "running the copy"};
            refused = child < 0 ? std::string("fork: ") + std::strerror(errno)
                                : std::string("the kernel refused ") + steps[said[0]] + ": " + std::strerror(said[1]);
            ::close(sockets[0]);
            if (child > 0) ::waitpid(child, nullptr, 0);
            return {};
        }
        return {sockets[0], child};
    }

private:
    // Attaches a loop device to a small file of the stage: empty when done, else why not.
    std::string attachLoop()
    {
        const auto backing = root_ / "disk.img";
        {
            std::ofstream(backing).seekp(1 << 20).put('\0');
        }
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) return std::string("no loop devices here: ") + std::strerror(errno);
        const int file = ::open(backing.c_str(), O_RDWR | O_CLOEXEC);
        std::string why = "no free loop device";
        for (int attempt = 0; attempt < 8 && loopFd_ < 0; ++attempt) {
            const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) {
                why = std::string("no free loop device: ") + std::strerror(errno);
                break;
            }
            const std::string path = "/dev/loop" + std::to_string(number);
            const int loop = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (loop < 0) {
                why = path + ": " + std::strerror(errno);
                continue;
            }
            if (::ioctl(loop, LOOP_SET_FD, file) != 0) { // another program took it first: try the next
                why = path + ": " + std::strerror(errno);
                ::close(loop);
                continue;
            }
            struct stat info {};
            ::fstat(loop, &info);
            loopFd_ = loop;
            loopMajor_ = static_cast<int>(::major(info.st_rdev));
            loopMinor_ = static_cast<int>(::minor(info.st_rdev));
        }
        ::close(file);
        ::close(control);
        return loopFd_ >= 0 ? std::string() : why;
    }

    std::filesystem::path root_;
    std::string diskFolder_;
    int loopFd_ = -1;
    int loopMajor_ = 0;
    int loopMinor_ = 0;
};

int ended(const Stage::Running& running)
{
    ::close(running.socket);
    int status = 0;
    ::waitpid(running.process, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// The helper as an ordinary user runs it: only its file capabilities let it
// open a disk node the user may not open, it reads for that user, it starts a
// self-test only for a user who may read the disk, and without its
// capabilities it reads nothing.
TEST(HelperProgram, AsAnOrdinaryUserWithItsFileCapabilities)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving a copy of the helper its capabilities and a disk node needs root";
    const Stage stage;
    if (!stage.problem.empty()) GTEST_SKIP() << stage.problem;

    std::string refused;
    const auto capped = stage.start(stage.capped, refused);
    if (capped.socket < 0) GTEST_SKIP() << refused;
    const auto opened = ask(capped.socket, Request::open(SMARTProtocol::ata, "sdzz"));
    ASSERT_TRUE(opened) << "the helper answered nothing";
    if (*opened == notPrivileged) {
        ended(capped);
        GTEST_SKIP() << "the kernel gave the copy no capabilities (a file system mounted nosuid?)";
    }
    EXPECT_EQ(*opened, success) << "its capability opens the 0600 node for a user who may not";
    // The disk is a loop device, which takes no ATA command: the read reaches
    // it and fails there, not at the permission.
    const auto read = ask(capped.socket, Request::of(Operation::ataReadData));
    ASSERT_TRUE(read);
    EXPECT_NE(*read, success);
    EXPECT_NE(*read, notPrivileged);
    // A self-test is done to the drive: only for a user who could read it himself.
    EXPECT_EQ(ask(capped.socket, Request::of(Operation::ataSelfTest, shortSelfTest)), notPrivileged);
    EXPECT_EQ(ended(capped), 0);

    // A disk that is not one the helper serves: refused by name, nothing opened.
    const auto byLoopName = stage.start(stage.capped, refused);
    ASSERT_GE(byLoopName.socket, 0) << refused;
    EXPECT_EQ(ask(byLoopName.socket, Request::open(SMARTProtocol::ata, stage.loopName)), noDevice);
    EXPECT_EQ(ended(byLoopName), 0);

    // Without its capabilities the same program may not open the disk: refused.
    const auto plain = stage.start(stage.plain, refused);
    ASSERT_GE(plain.socket, 0) << refused;
    EXPECT_EQ(ask(plain.socket, Request::open(SMARTProtocol::ata, "sdzz")), notPrivileged);
    EXPECT_EQ(ask(plain.socket, Request::of(Operation::ataReadData)), badArgument) << "nothing is open to read";
    EXPECT_EQ(ended(plain), 0);
}
