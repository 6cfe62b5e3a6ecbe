#include "SmartHelper/Session.h"

#include "StandInDrives.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

using namespace Platform::SMARTHelperProtocol;
using namespace Platform::IOReturnCode;
using Platform::IOReturn;
using Platform::SMARTProtocol;

namespace {

// Builds new drives on each call, so what one case records never shows up in the next. The first
// drive keeps Drive's default protocol, ATA.
std::map<std::string, StandIn::Drive> drives()
{
    StandIn::Drive sata;
    StandIn::Drive nvme;
    nvme.protocol = SMARTProtocol::nvme;
    return {{"sda", sata}, {"nvme0n1", nvme}};
}

} // namespace

TEST(HelperSession, RequestsInTurn)
{
    auto machine = drives();
    const auto asked = machine.at("sda").asked;
    StandIn::Access access(machine);
    struct Step {
        const char* what;
        Request request;
        IOReturn status;
        std::size_t payload;
    };
    // The steps share one session, so their order matters: the first needs no disk open yet, the
    // third needs one open already.
    const Step steps[] = {
        {"a command before any disk is open", Request::of(Operation::ataReadData), badArgument, 0},
        {"open the SATA disk", Request::open(SMARTProtocol::ata, "sda"), success, 0},
        {"a second open", Request::open(SMARTProtocol::ata, "sda"), badArgument, 0},
        {"IDENTIFY DEVICE", Request::of(Operation::ataIdentify), success, 512},
        {"SMART READ DATA", Request::of(Operation::ataReadData), success, 512},
        {"thresholds", Request::of(Operation::ataReadThresholds), success, 512},
        {"the self-test log", Request::of(Operation::ataReadLog, selfTestLogAddress), success, 512},
        {"return status", Request::of(Operation::ataReturnStatus), success, 0},
        {"power mode", Request::of(Operation::ataCheckPowerMode), success, 0},
        {"an NVMe command on a SATA disk", Request::of(Operation::nvmeReadLog, nvmeHealthLog), unsupported, 0},
        // Requests the parser refuses never reach a session; one that did still sends nothing.
        {"another log address", Request::of(Operation::ataReadLog, 0x01), badArgument, 0},
        {"another off-line routine", Request::of(Operation::ataSelfTest, 0x7F), badArgument, 0},
    };
    SmartHelper::Session session(access);
    for (const auto& step : steps) {
        const auto reply = session.handle(step.request);
        EXPECT_EQ(reply.operation, step.request.operation) << step.what;
        EXPECT_EQ(reply.status, step.status) << step.what;
        EXPECT_EQ(reply.payload.size(), step.payload) << step.what;
        // Every reply is one the client accepts.
        const auto bytes = encode(reply);
        EXPECT_TRUE(parseReplyHeader(std::span(bytes).first(replyHeaderSize), step.request.operation).ok()) << step.what;
    }
    // Twelve steps leave six entries: neither the opens nor the refused commands reach the drive's
    // record.
    EXPECT_EQ(asked->operations,
              (std::vector<std::string>{"identify", "readData", "readThresholds", "readLog", "returnStatus", "checkPowerMode"}));
    EXPECT_EQ(asked->logAddresses, std::vector<std::uint32_t>{selfTestLogAddress});

    // The first session already has its disk and refuses another open, so the NVMe disk needs a
    // session of its own.
    SmartHelper::Session nvmeSession(access);
    EXPECT_EQ(nvmeSession.handle(Request::open(SMARTProtocol::nvme, "nvme0n1")).status, success);
    EXPECT_EQ(nvmeSession.handle(Request::of(Operation::nvmeIdentify, nvmeIdentifyController)).payload.size(), 4096u);
    EXPECT_EQ(nvmeSession.handle(Request::of(Operation::ataSelfTest, shortSelfTest)).status, unsupported);

    // A disk that is not there, or not of the protocol asked: the open says so and nothing else is served.
    for (const auto& [protocol, disk] : {std::pair{SMARTProtocol::ata, "sdb"}, std::pair{SMARTProtocol::nvme, "sda"}}) {
        // "sda" exists, but as an ATA disk, so asking for it as NVMe gives noDevice just like the
        // absent "sdb". After the failed open a command gets badArgument, as it does before any
        // open.
        SmartHelper::Session missing(access);
        EXPECT_EQ(missing.handle(Request::open(protocol, disk)).status, noDevice) << disk;
        EXPECT_EQ(missing.handle(Request::of(Operation::ataReadData)).status, badArgument) << disk;
    }
}

TEST(HelperSession, ASelfTestOnlyForACallerWhoMayReadTheDisk)
{
    struct Case {
        bool callerMayRead;
        std::uint8_t test;
        IOReturn status;
        // The extended flag of each self-test that reached the drive; empty means the session
        // refused without sending it.
        std::vector<bool> started;
    };
    const Case cases[] = {
        {true, shortSelfTest, success, {false}},
        {true, extendedSelfTest, success, {true}},
        {false, shortSelfTest, notPrivileged, {}},
        {false, extendedSelfTest, notPrivileged, {}},
    };
    for (const auto& c : cases) {
        auto machine = drives();
        // Has to be set before the Access is built, which keeps its own copy of the map and would
        // not see a later change.
        machine.at("sda").callerMayRead = c.callerMayRead;
        const auto asked = machine.at("sda").asked;
        StandIn::Access access(machine);
        SmartHelper::Session session(access);
        ASSERT_EQ(session.handle(Request::open(SMARTProtocol::ata, "sda")).status, success);
        EXPECT_EQ(session.handle(Request::of(Operation::ataSelfTest, c.test)).status, c.status);
        EXPECT_EQ(asked->selfTests, c.started);
        // Reading stays open to a caller who may not start a test.
        EXPECT_EQ(session.handle(Request::of(Operation::ataReadData)).status, success);
    }
}

TEST(HelperSession, ServingEndsOnCloseSilenceOrAForeignRequest)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> sent;
        // False leaves the sending side open, so serve has to end by its time limit or by refusing
        // what it read.
        bool closeAfter;
        SmartHelper::Ending::Kind ending;
        std::size_t repliedBytes;
    };
    const auto open = encode(Request::open(SMARTProtocol::ata, "sda"));
    auto unknownOperation = open;
    unknownOperation[5] = 0x42;
    const Case cases[] = {
        {"nothing, then closed", {}, true, SmartHelper::Ending::Kind::inputClosed, 0},
        {"one request, then closed", {open.begin(), open.end()}, true, SmartHelper::Ending::Kind::inputClosed, replyHeaderSize},
        {"half a request, then closed", {open.begin(), open.begin() + 20}, true, SmartHelper::Ending::Kind::malformed, 0},
        {"half a request, then silence", {open.begin(), open.begin() + 20}, false, SmartHelper::Ending::Kind::idle, 0},
        {"an operation off the list", {unknownOperation.begin(), unknownOperation.end()}, false,
         SmartHelper::Ending::Kind::malformed, 0},
    };
    for (const auto& c : cases) {
        int sockets[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
        if (!c.sent.empty()) {
            // The few bytes fit the socket's buffer, so they can be written whole before serving
            // starts and one thread is enough.
            ASSERT_EQ(::write(sockets[0], c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
        }
        // Ends just the client's sending side; a reply can still be read from the same socket.
        if (c.closeAfter) ::shutdown(sockets[0], SHUT_WR);
        StandIn::Access access(drives());
        SmartHelper::Session session(access);
        const auto ending = SmartHelper::serve(session, sockets[1], sockets[1], std::chrono::milliseconds(100));
        EXPECT_EQ(ending.kind, c.ending) << c.what << ": " << ending.detail;
        ::close(sockets[1]);
        std::vector<std::uint8_t> replied(4096);
        // The session's end is closed by now, so this read does not block when nothing was
        // replied. A failed read counts as zero bytes.
        const ssize_t got = ::read(sockets[0], replied.data(), replied.size());
        EXPECT_EQ(got < 0 ? 0u : static_cast<std::size_t>(got), c.repliedBytes) << c.what;
        ::close(sockets[0]);
    }
}
