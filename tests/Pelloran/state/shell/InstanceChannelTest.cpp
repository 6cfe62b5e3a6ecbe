/*
 * Covers the socket by which a later launch talks to the copy already running. A Message is
 * encoded as JSON and carries either links, sent with `send` and handed to the server's first
 * handler, or an eject request, sent with `ask` and answered through a Reply. The tests use real
 * sockets in a temporary folder, and a manual clock where nobody listens, so that retries cost no
 * real time. Handlers may run on another thread than the test, so what they receive is passed on
 * under a mutex.
 */
#include "Pelloran/state/shell/InstanceChannel.h"

#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Pelloran;
using Message = InstanceChannel::Message;

namespace {

// Messages the server handed over, waited for with a bound.
class Inbox {
public:
    void put(Message message)
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
        arrived_.notify_all();
    }
    // Returns once `count` messages have come or five seconds are over, whichever is first, so
    // callers check the size before they index. The result is a copy made under the lock.
    std::vector<Message> waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return messages_.size() >= count; });
        return messages_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Message> messages_;
};

} // namespace

TEST(InstanceChannel, MessagesAreReadStrictly)
{
    struct Case {
        std::string bytes;
        std::optional<Message> message;
    };
    const std::string longLink(2049, 'a');
    // Well-formed JSON with 33 links, a comma before each but the first, so that it is refused for
    // the number of links and not for its syntax.
    std::string manyLinks = R"({"links": [)";
    for (int i = 0; i < 33; ++i) manyLinks += std::string(i ? "," : "") + "\"pelloran://drive\"";
    manyLinks += "]}";
    // Missing or null links give an empty message, and an unknown key such as "later" is ignored.
    // A wrong type, an entry that is too long, too many entries or too many bytes refuse the whole
    // message; nothing is kept of it.
    const std::vector<Case> cases{
        {R"({"links": ["pelloran://drive?id=disk4"]})", Message{{"pelloran://drive?id=disk4"}}},
        {R"({})", Message{}},
        {R"({"links": null, "later": 1})", Message{}},
        {R"({"links": "pelloran://drive"})", std::nullopt},
        {R"({"links": [1]})", std::nullopt},
        {R"({"links": [")" + longLink + R"("]})", std::nullopt},
        {manyLinks, std::nullopt},
        {R"(["pelloran://drive"])", std::nullopt},
        {"{", std::nullopt},
        {std::string(InstanceChannel::maxMessageBytes + 1, ' '), std::nullopt},
    };
    for (const auto& each : cases) {
        const auto decoded = InstanceChannel::decode(each.bytes);
        // Asserted, not expected: the value is read below only when both sides agree. The text is
        // cut to 80 bytes because some cases are very long.
        ASSERT_EQ(decoded.ok(), each.message.has_value()) << each.bytes.substr(0, 80);
        if (decoded.ok()) {
            EXPECT_EQ(decoded.value(), *each.message);
        }
    }
    const Message message{{"pelloran://drive?id=a", "pelloran://benchmark?id=b"}};
    EXPECT_EQ(InstanceChannel::decode(InstanceChannel::encode(message)).value(), message);
}

TEST(InstanceChannel, ALaterLaunchHandsItsLinksToTheRunningCopy)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "runtime/instance.socket";
    Inbox inbox;
    auto server = InstanceChannel::Server::open(path, [&inbox](Message message) { inbox.put(std::move(message)); });
    ASSERT_TRUE(server.ok()) << server.error();

    const Message message{{"pelloran://drive?id=disk4"}};
    // The system clock, because a real server has to answer here.
    const auto sent = InstanceChannel::send(path, message, std::chrono::seconds(2), Support::SystemClock::shared());
    ASSERT_TRUE(sent.ok()) << sent.error();
    // The send may return before the handler has run, so the message is waited for.
    const auto received = inbox.waitFor(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], message);

    // A copy that is not running is reported, after the retries.
    Support::ManualClock clock;
    const auto nobody = InstanceChannel::send(folder / "runtime/none.socket", message, std::chrono::seconds(2), clock);
    ASSERT_FALSE(nobody.ok());
    // The text tells a missing copy from one that answered with a refusal.
    EXPECT_NE(nobody.error().find("no running copy answers"), std::string::npos);
}

TEST(InstanceChannel, APeerOfAnotherUserIsRefused)
{
    // Only root may switch to another user in the child below.
    if (::geteuid() != 0) GTEST_SKIP() << "making a peer of another user needs root";
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "runtime/instance.socket";
    Inbox inbox;
    Support::ScopedMemoryLog log;
    auto server = InstanceChannel::Server::open(path, [&inbox](Message message) { inbox.put(std::move(message)); });
    ASSERT_TRUE(server.ok()) << server.error();

    // The folder is closed to other users, so another user cannot even reach
    // the socket. Opened up here, the socket still refuses such a peer: the
    // kernel's account of who connected decides, not the file's permissions.
    const auto traversable =
        std::filesystem::perms::owner_all | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec;
    std::filesystem::permissions(folder.path(), traversable);
    std::filesystem::permissions(path.parent_path(), traversable);
    std::filesystem::permissions(path, std::filesystem::perms::all);
    // The message and the address are prepared before the fork. The child of a process with other
    // threads should keep to plain system calls, since a lock held by one of those threads at the
    // fork is never released in the child.
    const std::string bytes = InstanceChannel::encode(Message{{"pelloran://drive?id=intruder"}});
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the address was zeroed, so the path stays
    // terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Brings the answer the child received back to the test process.
    int answerPipe[2];
    ASSERT_EQ(::pipe(answerPipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answerPipe[0]);
        // The group goes first: after setuid the process would no longer have the right to change
        // it. Exit status 3 means the switch failed, 2 that the socket could not be reached.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
        (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char answer[64] = {};
        // Waits until the server closes the connection or the buffer is full, so an answer that
        // comes in pieces is read whole.
        const ssize_t got = ::recv(fd, answer, sizeof answer - 1, MSG_WAITALL);
        (void)!::write(answerPipe[1], answer, got > 0 ? static_cast<std::size_t>(got) : 0);
        ::_exit(0);
    }
    ::close(answerPipe[1]);
    char answer[64] = {};
    // The parent closed its own writing end above; otherwise this read would wait for ever if the
    // child ended without writing.
    const ssize_t got = ::read(answerPipe[0], answer, sizeof answer - 1);
    ::close(answerPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 0 proves that the connection was made, so the refusal below comes from the server and
    // not from the file permissions.
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user could not reach the opened socket";
    EXPECT_EQ(std::string(answer, got > 0 ? static_cast<std::size_t>(got) : 0), "refused: another user");
    EXPECT_TRUE(log.sink().contains("refused a hand-over from uid 65534"));

    // The server goes on serving its own user; the refused message never arrived.
    ASSERT_TRUE(InstanceChannel::send(path, Message{{"pelloran://drive?id=mine"}}, std::chrono::seconds(2),
                                      Support::SystemClock::shared())
                    .ok());
    // One message was accepted, and its link is the one sent last; had the refused one been let
    // in, it would stand first.
    const auto received = inbox.waitFor(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].links, std::vector<std::string>{"pelloran://drive?id=mine"});
}

TEST(InstanceChannel, ALaunchWithoutLinksStillBringsTheRunningCopyForward)
{
    // No links become the plain drive link, so the running copy always has something to open.
    EXPECT_EQ(InstanceChannel::handOverMessage({}).links, std::vector<std::string>{"pelloran://drive"});
    EXPECT_EQ(InstanceChannel::handOverMessage({"pelloran://drive?id=a"}).links, std::vector<std::string>{"pelloran://drive?id=a"});
    // 40 links are more than a message may hold; the hand-over cuts the list to maxLinks, as
    // decode would refuse the whole message otherwise.
    const std::vector<std::string> many(40, "pelloran://drive?id=a");
    const auto message = InstanceChannel::handOverMessage(many);
    EXPECT_EQ(message.links.size(), InstanceChannel::maxLinks);
    EXPECT_TRUE(InstanceChannel::decode(InstanceChannel::encode(message)).ok()) << "what a launch sends is always accepted";
}

// A request waits for its own answer, given later from another thread; the
// server meanwhile serves other messages. A copy that takes no requests, or
// drops one unanswered, is a failure the client can tell from no copy at all.
TEST(InstanceChannel, ARequestIsAnsweredByItsHandler)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "runtime/instance.socket";
    Inbox inbox;
    // Guards `workers`, which the request handler fills while the test goes on.
    std::mutex mutex;
    std::vector<std::thread> workers;
    auto server = InstanceChannel::Server::open(
        path, [&inbox](Message message) { inbox.put(std::move(message)); },
        [&](Message message, std::shared_ptr<InstanceChannel::Reply> reply) {
            std::lock_guard lock(mutex);
            if (message.eject == R"({"drop":true})") return; // the reply goes unanswered
            // The handler returns at once and leaves the answer to a thread. The captured `reply`
            // keeps the connection's answer open until that thread has used it.
            workers.emplace_back([message = std::move(message), reply] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                reply->answer("answer to " + *message.eject);
            });
        });
    ASSERT_TRUE(server.ok()) << server.error();

    Message request;
    request.eject = R"({"id":"disk4"})";
    const auto answered = InstanceChannel::ask(path, request, std::chrono::seconds(5), Support::SystemClock::shared());
    ASSERT_TRUE(answered.ok()) << answered.error().description;
    EXPECT_EQ(answered.value(), R"(answer to {"id":"disk4"})");
    EXPECT_TRUE(InstanceChannel::send(path, Message{{"pelloran://drive"}}, std::chrono::seconds(2),
                                      Support::SystemClock::shared()).ok());
    // The request came first, so a count of one, for the link sent after it, shows that requests
    // do not reach the link handler.
    EXPECT_EQ(inbox.waitFor(1).size(), 1u) << "a request is not handed over as links";

    request.eject = R"({"drop":true})";
    const auto dropped = InstanceChannel::ask(path, request, std::chrono::seconds(5), Support::SystemClock::shared());
    ASSERT_FALSE(dropped.ok());
    // The copy was reached but dropped its reply, which is a different failure from finding
    // nobody.
    EXPECT_TRUE(dropped.error().reachedCopy);

    // Opened without a request handler, so it can take links only.
    auto plain = InstanceChannel::Server::open(folder / "runtime/plain.socket", [](Message) {});
    ASSERT_TRUE(plain.ok());
    const auto refused = InstanceChannel::ask(folder / "runtime/plain.socket", request, std::chrono::seconds(2),
                                              Support::SystemClock::shared());
    // The refusal travels as an ordinary answer, so the call succeeds and the caller has to look
    // for "refused: " at the start of the text.
    ASSERT_TRUE(refused.ok());
    EXPECT_TRUE(refused.value().starts_with("refused: ")) << refused.value();

    // No copy at all: a request that may wait long for its answer still gives up on reaching one after 2 s.
    Support::ManualClock clock;
    const auto began = clock.uptime();
    const auto nobody = InstanceChannel::ask(folder / "runtime/none.socket", request, std::chrono::seconds(90), clock);
    ASSERT_FALSE(nobody.ok());
    EXPECT_FALSE(nobody.error().reachedCopy);
    // The 90 s bound the wait for an answer, not the attempt to connect, which ends after 2 s on
    // the manual clock.
    EXPECT_EQ(clock.uptime() - began, std::chrono::seconds(2));

    // Holding the mutex while joining cannot deadlock, because the workers never take it.
    std::lock_guard lock(mutex);
    for (auto& worker : workers) worker.join();
}
