// The PelloranWrites executable as its clients meet it: started on demand,
// answering over its socket, refusing what it must.

#include "DriveKit/writes/WritesServiceChannel.h"
#include "DriveKit/writes/WritesServiceClient.h"
#include "DriveKit/writes/WritesServiceReply.h"
#include "Platform/Machine.h"

#include "ServiceSocket.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <random>
#include <utility>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace DriveKit;
namespace Channel = DriveKit::WritesServiceChannel;
using ServiceSocket::connectTo;
using ServiceSocket::soon;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const serviceExecutable = PELLORAN_WRITES_SERVICE;

// True when the peer ends the connection (nothing more to read) within the wait.
bool endedByPeer(int fd)
{
    const auto next = Channel::receive(fd, Channel::Receiver::client, soon(3000ms));
    return !next.ok() && next.error().reason != Channel::Failure::Reason::timedOut;
}

pid_t spawn(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

// Waits for a child of this process (the service is one: this process
// adopts its orphans) and gives its exit status, or -1 when it did not end in time.
int waitForExit(pid_t pid, std::chrono::milliseconds limit = 10'000ms)
{
    const auto deadline = soon(limit);
    while (Support::SystemClock::shared().uptime() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 && errno != EINTR) return -1;
        ::usleep(10'000);
    }
    return -1;
}

// Ends the service a client beside the fixture's own reached, however the
// test ends: a failed assertion returns before the test's own ending.
class ServiceEnding {
public:
    explicit ServiceEnding(const WritesServiceClient& client) : client_(client) {}
    ~ServiceEnding() { (void)end(); }
    ServiceEnding(const ServiceEnding&) = delete;
    ServiceEnding& operator=(const ServiceEnding&) = delete;

    // SIGTERM, then its exit status as waitForExit gives it; -1 when there is none to end.
    int end()
    {
        if (std::exchange(ended_, true)) return -1;
        const auto pid = client_.servicePid();
        if (!pid || *pid <= 1) return -1;
        ::kill(*pid, SIGTERM);
        return waitForExit(*pid);
    }

private:
    const WritesServiceClient& client_;
    bool ended_ = false;
};

// The socket of the service of the machine PELLORAN_MACHINE names now.
fs::path machineSocket()
{
    const auto machine = Platform::Machine::fromEnvironment();
    if (!machine.ok()) throw std::runtime_error(machine.error());
    return Channel::socketPath(machine.value());
}

// Each test has a home of its own (so a runtime folder and a service of its
// own) on the simulated Mac with running processes, and ends its service.
class PelloranWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service detaches from its starter; as the subreaper this process still reaps it.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }

    void TearDown() override
    {
        if (const auto pid = serviceSeen()) {
            ::kill(*pid, SIGTERM);
            EXPECT_EQ(waitForExit(*pid), 0) << "the service ends cleanly on SIGTERM";
        }
    }

    std::optional<pid_t> serviceSeen() { return client ? client->servicePid() : std::nullopt; }

    WritesServiceClient& startingClient()
    {
        client = std::make_unique<WritesServiceClient>(
            WritesServiceClient::Options{machineSocket(), fs::path(serviceExecutable), 5000ms});
        return *client;
    }

    TestSupport::TemporaryFolder home;
    TestSupport::ScopedEnvironment homeVariable{"PELLORAN_HOME", home.path().string()};
    TestSupport::ScopedEnvironment machine{"PELLORAN_MACHINE", TestSupport::fixturePath("machines/processes.json").string()};
    std::unique_ptr<WritesServiceClient> client;
};

} // namespace

TEST_F(PelloranWrites, StartsOnDemandAndAnswersTheSnapshot)
{
    const fs::path socket = machineSocket();
    EXPECT_EQ(socket.parent_path(), home.path() / "runtime");
    EXPECT_FALSE(fs::exists(socket));

    auto& writes = startingClient();
    const auto data = writes.snapshotData();
    ASSERT_TRUE(data.ok()) << data.error().description;
    EXPECT_NE(data.value().find(R"("path":"\/Applications\/Safari.app\/Contents\/MacOS\/Safari")"), std::string::npos);
    const auto processes = WritesServiceReply::decode(data.value());
    ASSERT_TRUE(processes.ok()) << processes.error().description;

    // The machine's readable processes in its order: not the kernel's 0, not another user's 810.
    std::vector<std::int32_t> pids;
    for (const auto& process : processes.value()) pids.push_back(process.pid);
    EXPECT_EQ(pids, (std::vector<std::int32_t>{1, 97, 143, 388, 412, 415, 520, 611, 612, 702, 705, 811, 812}));
    const auto& safari = processes.value()[4];
    EXPECT_EQ(safari.path, "/Applications/Safari.app/Contents/MacOS/Safari");
    EXPECT_EQ(safari.started, 1'797'153'123'250'000u);
    EXPECT_GE(safari.written, 734003200u) << "grows with the clock after the section's time";
    EXPECT_EQ(processes.value()[0], (ProcessWrites{1, 1'797'148'800'000'000, "/sbin/launchd", 1048576}));
    EXPECT_EQ(processes.value()[11], (ProcessWrites{811, 0, "/usr/local/bin/backup-tool", 4096})) << "start unreadable";
    EXPECT_EQ(processes.value()[12].path, "") << "path unreadable";

    // The runtime folder and socket are the user's alone.
    EXPECT_EQ(fs::status(socket.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    struct stat info {};
    ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The kept connection serves again; a second client gets its own connection to the same service.
    const auto servicePid = writes.servicePid();
    ASSERT_TRUE(servicePid.has_value());
    EXPECT_TRUE(writes.snapshot().has_value());
    WritesServiceClient other({socket, fs::path(serviceExecutable), 5000ms});
    EXPECT_EQ(other.snapshot()->size(), 13u);
    EXPECT_EQ(other.servicePid(), servicePid);
}

// A service answers for the machine it was started on: a program showing
// another machine (a simulated one while this computer's service still runs,
// or the other way round) starts a service of its own instead of reading the
// first machine's processes.
TEST_F(PelloranWrites, EachMachineHasAServiceOfItsOwn)
{
    const fs::path firstSocket = machineSocket();
    auto& first = startingClient();
    const auto firstAnswer = first.snapshot();
    ASSERT_TRUE(firstAnswer.has_value());
    ASSERT_EQ(firstAnswer->size(), 13u);

    const fs::path otherFile = TestSupport::fixturePath("machines/macbook-writes.json");
    const TestSupport::ScopedEnvironment otherMachine("PELLORAN_MACHINE", otherFile.string());
    const fs::path otherSocket = machineSocket();
    EXPECT_NE(otherSocket, firstSocket);
    EXPECT_EQ(otherSocket.parent_path(), home.path() / "runtime");
    EXPECT_EQ(Channel::lockPath(otherSocket).parent_path(), otherSocket.parent_path());
    EXPECT_NE(Channel::lockPath(otherSocket), Channel::lockPath(firstSocket));
    EXPECT_NE(Channel::statePath(otherSocket), Channel::statePath(firstSocket));
    EXPECT_EQ(Channel::socketPath(Platform::Machine::host()), home.path() / "runtime" / "writes.socket");

    WritesServiceClient other({otherSocket, fs::path(serviceExecutable), 5000ms});
    ServiceEnding otherEnding(other);
    const auto otherAnswer = other.snapshot();
    ASSERT_TRUE(otherAnswer.has_value());
    const auto otherPid = other.servicePid();
    ASSERT_TRUE(otherPid.has_value());
    EXPECT_NE(otherPid, first.servicePid()) << "a service of its own";
    const bool hasXcode = std::any_of(otherAnswer->begin(), otherAnswer->end(), [](const ProcessWrites& process) {
        return process.path == "/Applications/Xcode.app/Contents/MacOS/Xcode";
    });
    EXPECT_TRUE(hasXcode) << "the other machine's processes, not the first one's";
    EXPECT_EQ(first.snapshot()->size(), 13u) << "the first machine's service still answers for its own";

    EXPECT_EQ(otherEnding.end(), 0);
}

TEST_F(PelloranWrites, AnswersGarbageAndKeepsServing)
{
    auto& writes = startingClient();
    ASSERT_TRUE(writes.snapshot().has_value());
    const fs::path socket = machineSocket();

    // Bytes that are no frame: an error, then the connection is closed.
    for (const std::string& garbage : {std::string("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), std::string("C\xFF\xFF\xFF\xFF", 5),
                                      std::string("R\0\0\0\x02[]", 7)}) {
        const int fd = connectTo(socket);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(Channel::send(fd, garbage, soon()).ok());
        const auto answer = Channel::receive(fd, Channel::Receiver::client, soon());
        ASSERT_TRUE(answer.ok()) << answer.error().description;
        EXPECT_EQ(answer->kind, Channel::Kind::error);
        EXPECT_EQ(answer->payload.rfind("malformed request", 0), 0u) << answer->payload;
        EXPECT_TRUE(endedByPeer(fd));
        ::close(fd);
    }

    // An unknown call gets an error and the connection stays for a good call.
    {
        const int fd = connectTo(socket);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(Channel::send(fd, Channel::encode(Channel::Kind::call, "format-disk"), soon()).ok());
        const auto refused = Channel::receive(fd, Channel::Receiver::client, soon());
        ASSERT_TRUE(refused.ok());
        EXPECT_EQ(refused.value(), (Channel::Frame{Channel::Kind::error, "unknown call"}));
        ASSERT_TRUE(Channel::send(fd, Channel::encode(Channel::Kind::call, Channel::snapshotCall), soon()).ok());
        const auto reply = Channel::receive(fd, Channel::Receiver::client, soon());
        ASSERT_TRUE(reply.ok());
        EXPECT_EQ(reply->kind, Channel::Kind::reply);
        EXPECT_TRUE(WritesServiceReply::decode(reply->payload).ok());
        ::close(fd);
    }

    // Cut frames and random bytes, each on a connection the client drops at once.
    std::mt19937 random(20261213);
    for (int round = 0; round < 40; ++round) {
        std::string bytes(random() % 40, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        if (round % 4 == 0) bytes = std::string("C\0\0", 3);
        const int fd = connectTo(socket);
        ASSERT_GE(fd, 0);
        (void)Channel::send(fd, bytes, soon());
        ::close(fd);
    }

    const auto servicePid = writes.servicePid();
    WritesServiceClient fresh({socket, std::nullopt, 5000ms});
    const auto after = fresh.snapshot();
    ASSERT_TRUE(after.has_value()) << "still serving";
    EXPECT_EQ(after->size(), 13u);
    EXPECT_EQ(fresh.servicePid(), servicePid) << "the same service, not a restarted one";
}

TEST_F(PelloranWrites, RefusesAnotherUser)
{
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root; run the tests as root to cover this";
    auto& writes = startingClient();
    ASSERT_TRUE(writes.snapshot().has_value());
    const fs::path socket = machineSocket();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Become "nobody" to the service (the effective user is what the socket reports),
        // keeping root's file access so that the private folder does not stop the attempt first.
        if (::setegid(65534) != 0 || ::seteuid(65534) != 0) ::_exit(10);
        ::setfsuid(0);
        ::setfsgid(0);
        const int fd = connectTo(socket);
        if (fd < 0) ::_exit(11);
        (void)Channel::send(fd, Channel::encode(Channel::Kind::call, Channel::snapshotCall), soon());
        const auto answer = Channel::receive(fd, Channel::Receiver::client, soon());
        if (!answer.ok()) ::_exit(12);
        if (answer->kind == Channel::Kind::reply) ::_exit(13); // served: the check failed
        if (answer->payload.find("not allowed") == std::string::npos) ::_exit(14);
        ::_exit(endedByPeer(fd) ? 0 : 15);
    }
    EXPECT_EQ(waitForExit(child), 0) << "10-11: could not act as another user; 13: another user was served";

    // Its own user is still served.
    EXPECT_TRUE(writes.snapshot().has_value());
}

TEST_F(PelloranWrites, ReplacesTheSocketOfAServiceThatDied)
{
    const fs::path socket = machineSocket();
    fs::create_directories(socket.parent_path());
    fs::permissions(socket.parent_path(), fs::perms::owner_all);
    {
        // A socket file left behind: bound, never listened on.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    EXPECT_TRUE(startingClient().snapshot().has_value());
}

TEST_F(PelloranWrites, SecondServiceLeavesTheFirstServing)
{
    auto& writes = startingClient();
    ASSERT_TRUE(writes.snapshot().has_value());
    const pid_t second = spawn({serviceExecutable, "--socket", machineSocket().string()});
    EXPECT_EQ(waitForExit(second), 0) << "exits at once: another service holds the lock";
    EXPECT_TRUE(writes.snapshot().has_value());
    EXPECT_TRUE(fs::exists(machineSocket()));
}

TEST_F(PelloranWrites, StopsWhenIdleAndRemovesItsSocket)
{
    const fs::path socket = machineSocket();
    const pid_t service = spawn({serviceExecutable, "--socket", socket.string(), "--idle-seconds", "1"});
    {
        WritesServiceClient writes({socket, std::nullopt, 5000ms});
        std::optional<std::vector<ProcessWrites>> answer;
        for (int i = 0; i < 200 && !answer; ++i) {
            answer = writes.snapshot();
            if (!answer) ::usleep(10'000);
        }
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(writes.servicePid(), service);
    } // the client's connection closes here; from now on the service is idle
    EXPECT_EQ(waitForExit(service, 5000ms), 0);
    EXPECT_FALSE(fs::exists(socket));
}

TEST_F(PelloranWrites, NeverRemovesWhatIsNotItsSocket)
{
    const fs::path socket = machineSocket();
    fs::create_directories(socket.parent_path());
    TestSupport::writeFile(socket, "precious");
    const pid_t service = spawn({serviceExecutable, "--socket", socket.string()});
    EXPECT_EQ(waitForExit(service), 1);
    EXPECT_EQ(TestSupport::readFile(socket), "precious");

    WritesServiceClient writes({socket, std::nullopt, 1000ms});
    const auto data = writes.snapshotData();
    ASSERT_FALSE(data.ok());
    EXPECT_EQ(data.error().reason, WritesServiceClient::Failure::Reason::unavailable);
}

TEST_F(PelloranWrites, ClientWithoutTheServiceReportsItUnavailable)
{
    WritesServiceClient writes({machineSocket(), std::nullopt, 1000ms});
    const auto data = writes.snapshotData();
    ASSERT_FALSE(data.ok());
    EXPECT_EQ(data.error().reason, WritesServiceClient::Failure::Reason::unavailable);
    EXPECT_EQ(writes.snapshot(), std::nullopt);
}

TEST_F(PelloranWrites, AServiceThatCannotStartIsReportedAtOnce)
{
    const fs::path notExecutable = home / "PelloranWrites";
    TestSupport::writeFile(notExecutable, "not a program");
    ::chmod(notExecutable.c_str(), 0600);
    const fs::path notAProgram = home / "garbage";
    TestSupport::writeFile(notAProgram, "\x7f" "ELF but not really");
    ::chmod(notAProgram.c_str(), 0700);
    struct Case {
        const char* what;
        fs::path executable;
        const char* says;
    };
    const Case cases[] = {
        {"a wrong path", home / "missing" / "PelloranWrites", "No such file or directory"},
        {"a file that may not be run", notExecutable, "Permission denied"},
        {"a file the system cannot run", notAProgram, "Exec format error"},
        {"a program that ends without listening", "/bin/false", "ended before it answered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole wait is long; a failed start must not cost it.
        WritesServiceClient writes({machineSocket(), c.executable, 60'000ms});
        const auto started = Support::SystemClock::shared().uptime();
        const auto data = writes.snapshotData();
        const auto waited = Support::SystemClock::shared().uptime() - started;
        ASSERT_FALSE(data.ok());
        EXPECT_EQ(data.error().reason, WritesServiceClient::Failure::Reason::unavailable);
        EXPECT_NE(data.error().description.find(c.says), std::string::npos) << data.error().description;
        EXPECT_LT(waited, 30s);
    }
}

// A service started on demand outlives the application: it must not hold the
// application's stderr when that is a pipe someone reads to its end (a test
// harness, `pelloran 2>&1 | less`), or the reader waits for the service to quit.
TEST_F(PelloranWrites, AServiceStartedOnDemandLeavesAPipedStderrAlone)
{
    const fs::path lingering = home / "lingering-service";
    TestSupport::writeFile(lingering, "#!/bin/sh\nexec sleep 20\n");
    ::chmod(lingering.c_str(), 0700);
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(errors[1], STDERR_FILENO);
    ::close(errors[1]);
    {
        WritesServiceClient writes({machineSocket(), lingering, 300ms});
        EXPECT_FALSE(writes.snapshotData().ok()) << "it never listens";
    }
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // Every writer is gone at once, although the service still sleeps.
    pollfd reader{errors[0], POLLIN, 0};
    ASSERT_EQ(::poll(&reader, 1, 5'000), 1) << "a writer is left";
    char byte = 0;
    EXPECT_EQ(::read(errors[0], &byte, 1), 0) << "end of file";
    ::close(errors[0]);
}
