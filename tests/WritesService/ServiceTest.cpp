/*
 * Exercises the writes service inside the test process: first Service with a made-up process
 * reader, then Listener over a real Unix socket. The tests that exchange frames run the listener's
 * loop on a second thread while the test thread plays the client. They end with stop() and then
 * join(), because the loop has to be told to finish before its thread can be waited for. A
 * replacement umask counts calls across the whole program, for the test of the socket's
 * permissions.
 */
#include "WritesService/Listener.h"
#include "WritesService/Service.h"

#include "DriveKit/writes/WritesServiceChannel.h"
#include "DriveKit/writes/WritesServiceReply.h"

#include "ServiceSocket.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using DriveKit::ProcessWrites;
namespace Channel = DriveKit::WritesServiceChannel;
using ServiceSocket::connectTo;
using ServiceSocket::soon;
using namespace std::chrono_literals;

namespace {

// Atomic because umask may be called from whichever thread is running.
std::atomic<int> umaskChanges{0};

} // namespace

// Every change of the process's file-mode mask in this test program is
// counted here, then made as the C library makes it: the service has
// threads, and the mask is the whole process's.
extern "C" mode_t umask(mode_t mask) noexcept
{
    umaskChanges.fetch_add(1);
    // The system call is made directly, since calling umask by name here would recurse. It returns
    // the previous mask, as callers of umask expect.
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

TEST(Service, RepliesOnceWithAFreshListEveryCall)
{
    Support::Logger log{"writes-helper"};
    int reads = 0;
    ::WritesService::Service service(
        [&reads] {
            // The list grows with each read: 1 - 1 = 0 processes at first, then 2 - 1 = 1. A reply
            // reused from the first call would therefore show up as a second "[]".
            ++reads;
            return std::vector<ProcessWrites>(static_cast<std::size_t>(reads - 1), ProcessWrites{7, 1, "/usr/bin/x", 9});
        },
        log);
    std::vector<std::string> replies;
    service.snapshotWithReply([&](const std::string& data) { replies.push_back(data); });
    service.snapshotWithReply([&](const std::string& data) { replies.push_back(data); });
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0], "[]") << "nothing readable is an empty list, not an empty reply";
    EXPECT_EQ(DriveKit::WritesServiceReply::decode(replies[1]).value(), (std::vector<ProcessWrites>{{7, 1, "/usr/bin/x", 9}}));
    EXPECT_EQ(reads, 2);
}

// The byte 0xFF never occurs in UTF-8, so the middle path cannot be encoded. That one entry costs
// the whole list: the two good ones are not sent, and the log line counts all 3.
TEST(Service, ListThatCannotBeEncodedGivesAnEmptyReplyAndOneLogLine)
{
    Support::ScopedMemoryLog memory;
    Support::Logger log{"writes-helper"};
    ::WritesService::Service service(
        [] { return std::vector<ProcessWrites>{{1, 1, "/ok", 1}, {2, 1, "/not\xFFutf8", 1}, {3, 1, "/ok", 1}}; }, log);
    int calls = 0;
    // Starts as something other than empty, so that an empty reply differs from a callback that
    // never ran.
    std::string reply = "unset";
    service.snapshotWithReply([&](const std::string& data) {
        ++calls;
        reply = data;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reply, "");
    const auto records = memory.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, Support::LogLevel::error);
    EXPECT_EQ(records[0].category, "writes-helper");
    // Only the start of the message is compared; the reason after the colon is left open.
    EXPECT_EQ(records[0].message.rfind("couldn't encode 3 counters: ", 0), 0u) << records[0].message;
}

TEST(Listener, KeepsASilentConnectionForThreeSamplingPeriodsAndClosesItAfter)
{
    // A sampling period of 600 ms stands for the application's 30 s.
    TestSupport::TemporaryFolder folder;
    ::WritesService::Listener::Options options;
    options.socketPath = folder / "writes.socket";
    // Three periods make 1800 ms. The silences below are 0, 1.5 and 2.2 periods, each under that
    // limit, but together they last 2220 ms. The connection survives only if the silence is
    // measured afresh after a call, not from the moment of connecting.
    options.clientSamplingPeriod = 600ms;
    // Far longer than the test runs, so the close at the end cannot come from the idle timeout.
    options.idleTimeout = 60s;
    Support::Logger log{"writes-helper"};
    auto opened = ::WritesService::Listener::open(options, [] { return std::vector<ProcessWrites>{{7, 1, "/usr/bin/x", 9}}; },
                                                log);
    ASSERT_TRUE(opened.ok()) << opened.error().description;
    auto& listener = *opened.value();
    std::thread serving([&] { listener.run(); });

    const int fd = connectTo(options.socketPath);
    ASSERT_GE(fd, 0);
    // The first call, then one late by half a period, then one after a missed call (more than two periods):
    // each is answered on the same connection.
    for (const auto silence : {0ms, 900ms, 1320ms}) {
        std::this_thread::sleep_for(silence);
        SCOPED_TRACE(silence.count());
        ASSERT_TRUE(Channel::send(fd, Channel::encode(Channel::Kind::call, Channel::snapshotCall), soon()).ok());
        const auto reply = Channel::receive(fd, Channel::Receiver::client, soon());
        ASSERT_TRUE(reply.ok()) << reply.error().description;
        EXPECT_EQ(reply->kind, Channel::Kind::reply);
    }
    // Silent for longer than three periods: the service closes the connection.
    const auto next = Channel::receive(fd, Channel::Receiver::client, soon(5000ms));
    ASSERT_FALSE(next.ok());
    // A timeout would mean the client's own 5 s wait ran out with the connection still open, so
    // the failure must have another reason.
    EXPECT_NE(next.error().reason, Channel::Failure::Reason::timedOut) << "the connection was kept";
    ::close(fd);

    listener.stop();
    serving.join();
}

TEST(Listener, ItsSocketIsTheUsersAloneWithoutAChangeOfTheProcessMask)
{
    TestSupport::TemporaryFolder folder;
    ::WritesService::Listener::Options options;
    // The runtime folder does not exist yet, so open() has to make it as well as the socket.
    options.socketPath = folder / "runtime/writes.socket";
    Support::Logger log{"writes-helper"};
    // The counter runs on through the whole program, so only the difference across open() matters
    // here.
    const int before = umaskChanges.load();
    auto opened = ::WritesService::Listener::open(options, [] { return std::vector<ProcessWrites>{}; }, log);
    ASSERT_TRUE(opened.ok()) << opened.error().description;
    struct stat info {};
    ASSERT_EQ(::lstat(options.socketPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask 07777 takes in the set-id and sticky bits too, so none of those may be set either.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(umaskChanges.load(), before);
}

TEST(Listener, RefusesPastItsLimitButServesOnceAPeerHasHungUp)
{
    TestSupport::TemporaryFolder folder;
    ::WritesService::Listener::Options options;
    options.socketPath = folder / "writes.socket";
    options.maxConnections = 2;
    Support::Logger log{"writes-helper"};
    auto opened = ::WritesService::Listener::open(options, [] { return std::vector<ProcessWrites>{{7, 1, "/usr/bin/x", 9}}; },
                                                log);
    ASSERT_TRUE(opened.ok()) << opened.error().description;
    auto& listener = *opened.value();
    std::thread serving([&] { listener.run(); });

    // False covers a failed send, no answer in time and an error frame such as the busy one; only
    // a reply frame counts as served.
    auto servedSnapshot = [](int fd) {
        if (!Channel::send(fd, Channel::encode(Channel::Kind::call, Channel::snapshotCall), soon()).ok()) return false;
        const auto reply = Channel::receive(fd, Channel::Receiver::client, soon());
        return reply.ok() && reply->kind == Channel::Kind::reply;
    };
    // Two kept connections fill the service.
    const int first = connectTo(options.socketPath);
    const int second = connectTo(options.socketPath);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // A finished connect() shows only that the kernel queued the connection. A full exchange on
    // both proves that the listener has taken them in and that its two places are filled before
    // the third arrives.
    ASSERT_TRUE(servedSnapshot(first));
    ASSERT_TRUE(servedSnapshot(second));

    // A third, while both stay: told the service is busy.
    const int third = connectTo(options.socketPath);
    ASSERT_GE(third, 0);
    // The third client sends nothing: the refusal comes on connecting, without waiting for a call.
    const auto refused = Channel::receive(third, Channel::Receiver::client, soon());
    ASSERT_TRUE(refused.ok()) << refused.error().description;
    EXPECT_EQ(refused.value(), (Channel::Frame{Channel::Kind::error, "busy: too many connections"}));
    ::close(third);

    // One hangs up and a new client comes straight after: the ending
    // connection makes room instead of the newcomer being turned away.
    ::close(first);
    // No pause after the close, so the listener may meet the newcomer before it has dealt with the
    // hang-up. The fourth must be served in that order of events too.
    const int fourth = connectTo(options.socketPath);
    ASSERT_GE(fourth, 0);
    EXPECT_TRUE(servedSnapshot(fourth));
    ::close(fourth);
    ::close(second);

    // The loop's thread uses the listener that opened owns, so it has to be joined before opened
    // goes out of scope.
    listener.stop();
    serving.join();
}
