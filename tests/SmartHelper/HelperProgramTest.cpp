// The pelloran-smart-helper program as the clients start it: a socket as its
// standard input and output, no arguments, an empty environment. Only names
// that are no disk here are asked for, so no test reaches a real drive.

#include "Platform/smart/SMARTHelperProtocol.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

using namespace Platform::SMARTHelperProtocol;
using namespace Platform::IOReturnCode;
using Platform::SMARTProtocol;

namespace {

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
    std::optional<Platform::IOReturn> ask(const Request& request)
    {
        send(encode(request));
        std::array<std::uint8_t, replyHeaderSize> header{};
        std::size_t got = 0;
        while (got < header.size()) {
            const ssize_t n = ::read(socket_, header.data() + got, header.size() - got);
            if (n <= 0) return std::nullopt;
            got += static_cast<std::size_t>(n);
        }
        const auto parsed = parseReplyHeader(header, request.operation);
        EXPECT_TRUE(parsed.ok()) << parsed.error();
        return parsed.ok() ? std::optional(parsed->status) : std::nullopt;
    }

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
