/*
 * Tests the local datagram channel that asks a running application to refresh. A listener opened
 * on a socket path runs its callback for a request with the right payload from the same user, and
 * logs and drops the others. Requests are served while the test goes on, so the test waits on a
 * locked counter before it checks the result.
 */
#include "Pelloran/state/shell/RefreshRequests.h"
#include "Platform/ipc/LocalSocket.h"

#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Pelloran;

namespace {

class Counter {
public:
    void add()
    {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    // Gives up after five seconds and returns the count either way, so a request that never
    // arrives shows up as a number too low and not as a hang.
    int waitFor(int count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return count_ >= count; });
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Sends datagrams from a child that connects, then becomes user 65534 (the
// kernel records the sender at each send). System calls only in the child.
int sendAsOtherUser(const std::filesystem::path& path, const char* bytes)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the zeroed struct supplies the end of the
    // string.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // The address is prepared before the fork, because the child of a process with several threads
    // may not rely on locks or the heap.
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
        // The group has to change first: once the user is 65534, the process no longer has the
        // right to change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        if (::send(fd, bytes, std::strlen(bytes), 0) < 0) ::_exit(4);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child's exit code names the step that failed, 2 to 4, and -1 means it did not exit
    // normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(RefreshRequests, TheChannelIsNamedAfterTheAppGroup)
{
    struct Case {
        std::optional<std::string> group;
        std::string name;
    };
    // A group that is missing, empty, still an unexpanded build variable or starts with a dot is
    // not used, and the fixed name takes its place.
    for (const auto& each : {Case{"group.com.tamsel.pelloran", "group.com.tamsel.pelloran.refresh"},
                             Case{std::nullopt, "com.tamsel.pelloran.refresh"}, Case{"", "com.tamsel.pelloran.refresh"},
                             Case{"$(TeamIdentifierPrefix)group", "com.tamsel.pelloran.refresh"},
                             Case{".group", "com.tamsel.pelloran.refresh"}}) {
        EXPECT_EQ(RefreshRequests::channelName(each.group), each.name);
    }
    TestSupport::ScopedEnvironment home("PELLORAN_HOME", "/tmp/ph");
    EXPECT_EQ(RefreshRequests::socketPath(), std::filesystem::path("/tmp/ph/runtime/com.tamsel.pelloran.refresh"));
}

TEST(RefreshRequests, OnlyRequestsOfThisUserAreServed)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "runtime" / RefreshRequests::channelName(std::nullopt);
    Counter served;
    Support::ScopedMemoryLog log;
    auto listener = RefreshRequests::Listener::open(path, [&served] { served.add(); });
    ASSERT_TRUE(listener.ok()) << listener.error();

    ASSERT_TRUE(Platform::LocalSocket::sendDatagram(path, "reboot").ok());
    // Changing to another user needs root, so this part is left out for ordinary users.
    if (::geteuid() == 0) {
        ASSERT_EQ(sendAsOtherUser(path, RefreshRequests::payload), 0);
    }
    // Datagrams are taken in order: once this one is served, the others were seen.
    ASSERT_TRUE(RefreshRequests::post(path).ok());
    EXPECT_EQ(served.waitFor(1), 1);
    EXPECT_TRUE(log.sink().contains("dropped a malformed refresh request of 6 bytes"));
    if (::geteuid() == 0) {
        EXPECT_TRUE(log.sink().contains("refused a refresh request from uid 65534"));
    }

    // Destroying the listener closes the channel, and a later post then reports failure to its
    // caller.
    listener.value().reset();
    EXPECT_FALSE(RefreshRequests::post(path).ok()) << "no application serves the channel any more";
}
