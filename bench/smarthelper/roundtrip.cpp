// Times the three costs of a SMART command sent through pelloran-smart-helper
// instead of in-process:
//   1. the command call itself, in-process, on a stand-in drive (the baseline);
//   2. one request and its 512-byte page over the helper's socket, served by
//      a helper session on a thread (protocol and socket cost, no process);
//   3. one connection: the helper program started, asked to open a disk, and
//      ended and reaped — paid once per drive read, since the SMART clients
//      keep a drive's helper for its next command. The installed copy is
//      timed when it is there, else the built one (which holds no
//      capabilities: it opens nothing either way);
//   4. starting and reaping /bin/true, the floor of any process start on this
//      computer, against which the connection is judged.
// The drive command's own time is the same in both ways and is not included.
//
//   pelloran-smarthelper-bench [requests] [connections]

#include "Platform/smart/SMARTHelperClient.h"
#include "SmartHelper/Session.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using Platform::IOReturn;
namespace Code = Platform::IOReturnCode;

class StandInATA final : public Platform::ATASMARTInterface {
public:
    IOReturn smartReturnStatus(bool& exceeded) override { exceeded = false; return Code::success; }
    IOReturn smartReadData(std::span<std::uint8_t, 512> page) override { page[0] = 1; return Code::success; }
    IOReturn smartReadDataThresholds(std::span<std::uint8_t, 512> page) override { page[0] = 1; return Code::success; }
    IOReturn smartExecuteOffLineImmediate(bool) override { return Code::success; }
    IOReturn smartReadLogAtAddress(std::uint32_t, std::span<std::uint8_t> buffer) override { buffer[0] = 1; return Code::success; }
    IOReturn getATAIdentifyData(std::span<std::uint8_t> buffer, std::uint32_t& size) override
    {
        buffer[0] = 1;
        size = 512;
        return Code::success;
    }
};

class StandInAccess final : public SmartHelper::DriveAccess {
public:
    Support::Result<Platform::HostDiskNode, IOReturn> locate(std::string_view disk, Platform::SMARTProtocol protocol) override
    {
        Platform::HostDiskNode node;
        node.protocol = protocol;
        node.disk = std::string(disk);
        return node;
    }
    Support::Result<std::unique_ptr<Platform::ATASMARTInterface>, IOReturn> openATA(const Platform::HostDiskNode&) override
    {
        return std::unique_ptr<Platform::ATASMARTInterface>(std::make_unique<StandInATA>());
    }
    Support::Result<std::unique_ptr<Platform::NVMeSMARTInterface>, IOReturn> openNVMe(const Platform::HostDiskNode&) override
    {
        return Support::failure(Code::unsupported);
    }
    bool callerMayRead(const Platform::HostDiskNode&) override { return true; }
};

double microsecondsSince(Clock::time_point start, int count)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

// A helper program started as the clients start one: the socket as its
// standard input and output, no arguments, an empty environment.
std::unique_ptr<Platform::SMARTHelperConnection> startProgram(const std::string& program)
{
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 1);
    char* const arguments[] = {const_cast<char*>("pelloran-smart-helper"), nullptr};
    char* const environment[] = {nullptr};
    pid_t process = 0;
    const int spawned = ::posix_spawn(&process, program.c_str(), &actions, nullptr, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sockets[1]);
    if (spawned != 0) {
        ::close(sockets[0]);
        return nullptr;
    }
    return std::make_unique<Platform::SMARTHelperConnection>(sockets[0], process);
}

} // namespace

int main(int argc, char** argv)
{
    const int requests = argc > 1 ? std::atoi(argv[1]) : 20'000;
    const int connections = argc > 2 ? std::atoi(argv[2]) : 300;
    if (requests <= 0 || connections <= 0) {
        std::fputs("usage: pelloran-smarthelper-bench [requests] [connections]\n", stderr);
        return 2;
    }

    // 1. In-process, through the interface as the shim calls it.
    std::unique_ptr<Platform::ATASMARTInterface> direct = std::make_unique<StandInATA>();
    std::array<std::uint8_t, 512> page{};
    volatile unsigned sink = 0;
    auto start = Clock::now();
    for (int i = 0; i < requests; ++i) {
        page[0] = 0;
        direct->smartReadData(page);
        sink = sink + page[0];
    }
    const double inProcess = microsecondsSince(start, requests);

    // 2. Over a helper session's socket.
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return 1;
    std::thread server([end = sockets[1]] {
        StandInAccess access;
        SmartHelper::Session session(access);
        SmartHelper::serve(session, end, end, std::chrono::seconds(30));
        ::close(end);
    });
    double overSocket = 0;
    {
        auto opened = Platform::openATAThroughHelper(std::make_unique<Platform::SMARTHelperConnection>(sockets[0], 0), "sda");
        if (!opened.ok()) return 1;
        auto& interface = *opened.value();
        start = Clock::now();
        for (int i = 0; i < requests; ++i) {
            if (interface.smartReadData(page) != Code::success) return 1;
        }
        overSocket = microsecondsSince(start, requests);
    }
    server.join();

    // 3. A whole helper process per connection.
    const std::string installed(Platform::InstalledSMARTHelper::installedPath);
    const auto untrusted = Platform::InstalledSMARTHelper::untrustedBecause(installed);
    const std::string program = untrusted ? PELLORAN_BUILT_SMART_HELPER : installed;
    start = Clock::now();
    for (int i = 0; i < connections; ++i) {
        auto connection = startProgram(program);
        if (!connection) {
            std::fprintf(stderr, "cannot start %s\n", program.c_str());
            return 1;
        }
        // A disk no computer has: the helper checks the name and answers noDevice.
        const auto opened = Platform::openATAThroughHelper(std::move(connection), "sdzzz");
        if (opened.ok() || opened.error() != Code::noDevice) {
            std::fprintf(stderr, "%s answered 0x%08X\n", program.c_str(), static_cast<unsigned>(opened.ok() ? 0 : opened.error()));
            return 1;
        }
    }
    const double perConnection = microsecondsSince(start, connections);

    // 4. The floor: a process that does nothing.
    start = Clock::now();
    for (int i = 0; i < connections; ++i) {
        char* const arguments[] = {const_cast<char*>("true"), nullptr};
        char* const environment[] = {nullptr};
        pid_t process = 0;
        if (::posix_spawn(&process, "/bin/true", nullptr, nullptr, arguments, environment) != 0) return 1;
        int status = 0;
        ::waitpid(process, &status, 0);
    }
    const double perTrue = microsecondsSince(start, connections);

    std::printf("in-process command call: %.3f us\n", inProcess);
    std::printf("request and 512-byte page over the helper's socket: %.1f us\n", overSocket);
    std::printf("helper connection (start, open, end) of %s%s: %.2f ms\n", program.c_str(),
                untrusted ? " (the installed copy is not there)" : "", perConnection / 1000);
    std::printf("/bin/true started and reaped: %.2f ms\n", perTrue / 1000);
    std::printf("connection / process start: %.2f\n", perConnection / perTrue);
    // One connection per drive read; a SATA read sends six requests (IDENTIFY,
    // READ DATA twice, thresholds, the self-test log, RETURN STATUS), an NVMe read two.
    std::printf("added to one SATA drive's read: %.2f ms; to one NVMe drive's read: %.2f ms\n",
                (perConnection + 6 * overSocket) / 1000, (perConnection + 2 * overSocket) / 1000);
    return 0;
}
