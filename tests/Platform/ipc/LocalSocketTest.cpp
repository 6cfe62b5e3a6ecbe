#include "Platform/ipc/LocalSocket.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

using namespace Platform;
namespace fs = std::filesystem;

namespace {

constexpr uid_t otherUser = 65534;

std::atomic<int> umaskChanges{0};

// Sends one datagram from a child process that becomes another user after
// connecting (the folder is closed to that user, so it connects first); the
// child only makes system calls. Gives the child's exit status.
int sendAsOtherUser(const fs::path& path, const char* bytes)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
        if (::setgid(otherUser) != 0 || ::setuid(otherUser) != 0) ::_exit(3);
        if (::send(fd, bytes, std::strlen(bytes), 0) < 0) ::_exit(4);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Every change of the process's file-mode mask in this test program is
// counted here, then made as the C library makes it. The mask is the whole
// process's: a thread that changes it for a moment changes the mode of the
// files every other thread makes meanwhile.
extern "C" mode_t umask(mode_t mask) noexcept
{
    umaskChanges.fetch_add(1);
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

TEST(LocalSocket, DatagramsCarryTheSendersCredentials)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "runtime/channel";
    auto socket = LocalSocket::bind(path, LocalSocket::Kind::datagram);
    ASSERT_TRUE(socket.ok()) << socket.error();
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    auto none = LocalSocket::receiveDatagram(socket->get(), 64);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value()) << "nothing waits";

    ASSERT_TRUE(LocalSocket::sendDatagram(path, "refresh").ok());
    auto received = LocalSocket::receiveDatagram(socket->get(), 64);
    ASSERT_TRUE(received.ok() && received->has_value());
    EXPECT_EQ((*received)->bytes, "refresh");
    ASSERT_TRUE((*received)->sender);
    EXPECT_EQ((*received)->sender->uid, ::geteuid());
    EXPECT_EQ((*received)->sender->pid, ::getpid());

    ASSERT_TRUE(LocalSocket::sendDatagram(path, std::string(100, 'x')).ok());
    received = LocalSocket::receiveDatagram(socket->get(), 64);
    ASSERT_TRUE(received.ok() && received->has_value());
    EXPECT_TRUE((*received)->truncated);

    if (::geteuid() != 0) GTEST_SKIP() << "making a peer of another user needs root";
    ASSERT_EQ(sendAsOtherUser(path, "refresh"), 0);
    received = LocalSocket::receiveDatagram(socket->get(), 64);
    ASSERT_TRUE(received.ok() && received->has_value());
    ASSERT_TRUE((*received)->sender);
    EXPECT_EQ((*received)->sender->uid, otherUser) << "the kernel's account, whatever the peer says";
}

TEST(LocalSocket, BindingReplacesOnlyThisUsersOldSocket)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "runtime/instance.socket";
    {
        auto first = LocalSocket::bind(path, LocalSocket::Kind::stream);
        ASSERT_TRUE(first.ok()) << first.error();
    }
    // The first owner is gone, its socket file stays: a new owner takes the path over.
    auto second = LocalSocket::bind(path, LocalSocket::Kind::stream);
    ASSERT_TRUE(second.ok()) << second.error();
    auto client = LocalSocket::connect(path);
    ASSERT_TRUE(client.ok()) << client.error();
    auto accepted = LocalSocket::accept(second->get());
    ASSERT_TRUE(accepted.ok() && accepted->has_value());
    const auto peer = LocalSocket::peerOf((*accepted)->get());
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->uid, ::geteuid());

    ASSERT_TRUE(LocalSocket::sendAll(client->get(), "hello", std::chrono::seconds(1)).ok());
    ::shutdown(client->get(), SHUT_WR);
    auto bytes = LocalSocket::receiveAll((*accepted)->get(), 64, std::chrono::seconds(1));
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(*bytes, "hello");

    // Anything else at the path is left alone.
    const auto regular = folder / "runtime/regular";
    TestSupport::writeFile(regular, "data");
    auto refused = LocalSocket::bind(regular, LocalSocket::Kind::datagram);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("something other than"), std::string::npos);
    EXPECT_EQ(TestSupport::readFile(regular), "data");

    // A runtime folder that is a link is refused.
    fs::create_directory_symlink(folder / "runtime", folder / "linked");
    EXPECT_FALSE(LocalSocket::bind(folder / "linked/other", LocalSocket::Kind::datagram).ok());
}

// A socket is this user's alone (0600) whatever the process's mask, and the
// mask is never changed to make it so.
TEST(LocalSocket, SocketsAreTheUsersAloneWithoutAChangeOfTheProcessMask)
{
    TestSupport::TemporaryFolder folder;
    const int before = umaskChanges.load();
    for (const auto kind : {LocalSocket::Kind::stream, LocalSocket::Kind::datagram}) {
        const auto path = folder / (kind == LocalSocket::Kind::stream ? "runtime/stream.socket" : "runtime/datagram.socket");
        const auto bound = LocalSocket::bind(path, kind);
        ASSERT_TRUE(bound.ok()) << bound.error();
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
    EXPECT_EQ(umaskChanges.load(), before);
}

TEST(LocalSocket, ReceivingStopsAtTheLimits)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    FileDescriptor near(pair[0]), far(pair[1]);
    ASSERT_TRUE(LocalSocket::sendAll(far.get(), std::string(100, 'x'), std::chrono::seconds(1)).ok());
    auto tooLong = LocalSocket::receiveAll(near.get(), 64, std::chrono::seconds(1));
    ASSERT_FALSE(tooLong.ok());
    EXPECT_NE(tooLong.error().find("more than 64 bytes"), std::string::npos);

    // A peer that never ends its side is given up on at the time limit.
    auto silent = LocalSocket::receiveAll(far.get(), 64, std::chrono::milliseconds(50));
    ASSERT_FALSE(silent.ok());
    EXPECT_NE(silent.error().find("stopped sending"), std::string::npos);
}
