// The client side of the SMART helper against raw stand-ins that answer
// with chosen bytes: what a broken, slow or foreign helper costs the caller.

#include "Platform/smart/SMARTHelperClient.h"
#include "Support/Logger.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

using namespace Platform;
using namespace Platform::SMARTHelperProtocol;
using namespace Platform::IOReturnCode;

namespace {

// A stand-in helper on the other end of a socket pair: reads one request,
// then writes `answer` (built from the request) and, unless told to stay,
// closes its end.
class RawStandIn {
public:
    explicit RawStandIn(std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)> answer,
                        bool stayOpen = false)
    {
        int sockets[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
        clientSocket_ = sockets[0];
        thread_ = std::thread([end = sockets[1], answer = std::move(answer), stayOpen] {
            std::vector<std::uint8_t> request(requestSize);
            std::size_t got = 0;
            while (got < request.size()) {
                const ssize_t n = ::read(end, request.data() + got, request.size() - got);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            const auto bytes = answer(request);
            if (!bytes.empty()) (void)!::write(end, bytes.data(), bytes.size());
            if (stayOpen) {
                char ignored;
                while (::read(end, &ignored, 1) > 0) {
                }
            }
            ::close(end);
        });
    }
    ~RawStandIn() { thread_.join(); }

    std::unique_ptr<SMARTHelperConnection> connection() { return std::make_unique<SMARTHelperConnection>(clientSocket_, 0); }

private:
    int clientSocket_ = -1;
    std::thread thread_;
};

} // namespace

TEST(SMARTHelperConnection, APageThatBreaksOffIsNoPage)
{
    RawStandIn standIn([](const auto&) {
        auto bytes = encode(Reply{Operation::ataReadData, success, false, 0, std::vector<std::uint8_t>(512, 1)});
        bytes.pop_back();
        return bytes;
    });
    auto connection = standIn.connection();
    EXPECT_EQ(connection->exchange(Request::of(Operation::ataReadData), 1000).error(), notResponding);
}

TEST(SMARTHelperConnection, WhatABrokenHelperGives)
{
    Support::ScopedMemoryLog log;
    const auto goodStatus = encode(Reply{Operation::ataReturnStatus, success, true, 0, {}});
    struct Case {
        const char* what;
        std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)> answer;
        bool stayOpen;
        IOReturn status;
    };
    const Case cases[] = {
        {"a good answer", [&](const auto&) { return goodStatus; }, false, success},
        {"no answer, then gone", [](const auto&) { return std::vector<std::uint8_t>(); }, false, notResponding},
        {"half a header, then gone", [&](const auto&) { return std::vector<std::uint8_t>(goodStatus.begin(), goodStatus.begin() + 7); },
         false, notResponding},
        {"an answer to another request",
         [](const auto&) { return encode(Reply{Operation::ataReadData, success, false, 0, std::vector<std::uint8_t>(512)}); }, false,
         notResponding},
        {"a foreign program's bytes", [](const auto&) { return std::vector<std::uint8_t>(20, 'x'); }, false, notResponding},
        {"silence", [](const auto&) { return std::vector<std::uint8_t>(); }, true, timeout},
    };
    for (const auto& c : cases) {
        RawStandIn standIn(c.answer, c.stayOpen);
        auto connection = standIn.connection();
        const auto reply = connection->exchange(Request::of(Operation::ataReturnStatus), 200);
        EXPECT_EQ(reply.ok() ? success : reply.error(), c.status) << c.what;
        if (reply.ok()) {
            EXPECT_TRUE(reply->thresholdExceeded);
        }
        // A connection that failed once is finished.
        if (!reply.ok()) {
            EXPECT_EQ(connection->exchange(Request::of(Operation::ataReturnStatus), 200).error(), notResponding) << c.what;
        }
    }
    EXPECT_TRUE(log.sink().contains("answered out of turn"));
    EXPECT_TRUE(log.sink().contains("did not answer within 200 ms"));
}

namespace {

// A helper process whose input is one end of a socket pair; the other end
// is the connection's. None when the program cannot be started.
std::unique_ptr<SMARTHelperConnection> helperRunning(const char* program, const char* argument, pid_t& process)
{
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
    char* arguments[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    char* environment[] = {nullptr};
    const int spawned = ::posix_spawn(&process, program, &actions, nullptr, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sockets[1]);
    if (spawned != 0) {
        ::close(sockets[0]);
        return nullptr;
    }
    return std::make_unique<SMARTHelperConnection>(sockets[0], process);
}

bool gone(pid_t process) { return ::waitpid(process, nullptr, WNOHANG) < 0 && errno == ECHILD; }

} // namespace

// Ending a connection ends its helper and reaps it: one that exits when its
// input closes is waited for, one that does not is stopped; neither is left
// behind as a process or a zombie.
TEST(SMARTHelperConnection, EndingItEndsItsHelper)
{
    struct Case {
        const char* what;
        const char* program;
        const char* argument;
    };
    const Case cases[] = {
        {"a helper that ends with its input", "/bin/cat", nullptr},
        {"a helper that never ends", "/bin/sleep", "600"},
    };
    for (const auto& c : cases) {
        pid_t process = 0;
        auto connection = helperRunning(c.program, c.argument, process);
        ASSERT_TRUE(connection) << c.what;
        connection.reset();
        // A stopped helper is reaped on a thread of its own: give it time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!gone(process) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(gone(process)) << c.what;
    }
}

TEST(InstalledSMARTHelper, OnlyARootOwnedCopyOutOfOthersReach)
{
    // A copy in a user's folder is never trusted: either it does not belong
    // to root, or (for root's own files) a folder above it is open to others.
    TestSupport::TemporaryFolder folder;
    const auto copy = folder / "pelloran-smart-helper";
    TestSupport::writeFile(copy, "#!/bin/sh\n");
    ::chmod(copy.c_str(), 0755);
    const auto reason = InstalledSMARTHelper::untrustedBecause(copy);
    ASSERT_TRUE(reason);
    if (::geteuid() != 0) {
        EXPECT_NE(reason->find("does not belong to root"), std::string::npos) << *reason;
    } else {
        EXPECT_NE(reason->find("may be changed by others"), std::string::npos) << *reason;
        ::chmod(copy.c_str(), 0775);
        EXPECT_NE(InstalledSMARTHelper::untrustedBecause(copy)->find("mode 0775"), std::string::npos);
        ::chmod(copy.c_str(), 04755);
        EXPECT_NE(InstalledSMARTHelper::untrustedBecause(copy)->find("set-user-ID"), std::string::npos);
        ASSERT_EQ(::chown(copy.c_str(), 65534, 65534), 0);
        EXPECT_NE(InstalledSMARTHelper::untrustedBecause(copy)->find("does not belong to root"), std::string::npos);
    }

    struct Case {
        std::filesystem::path path;
        const char* fragment;
    };
    std::filesystem::create_symlink("/usr/bin/env", folder / "link");
    const Case cases[] = {
        {"pelloran-smart-helper", "not an absolute path"},
        {folder / "missing", "No such file"},
        {folder.path(), "not a plain file"},
        {folder / "link", "not a plain file"},
    };
    for (const auto& c : cases) {
        const auto refused = InstalledSMARTHelper::untrustedBecause(c.path);
        ASSERT_TRUE(refused) << c.path;
        EXPECT_NE(refused->find(c.fragment), std::string::npos) << *refused;
    }
    // A system program in root's own folders is what trust looks like.
    EXPECT_EQ(InstalledSMARTHelper::untrustedBecause("/usr/bin/env"), std::nullopt);

    // Under tests the installed helper never starts, wherever it is.
    EXPECT_FALSE(InstalledSMARTHelper("/usr/bin/env").start().ok());
    EXPECT_EQ(InstalledSMARTHelper().path(), InstalledSMARTHelper::installedPath);
}
