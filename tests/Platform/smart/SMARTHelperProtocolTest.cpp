/*
 * Checks the byte format of requests and replies for the SMART helper from both sides: what encode
 * writes, the parsers must read back, and what breaks a rule they must refuse. The request tests
 * share one small function that turns an encoded request into editable bytes, so a case can start
 * from a good request and damage it. The reply test encodes good and bad replies alike, then
 * judges each by its header alone against the operation that was asked for. No helper process or
 * drive takes part.
 */
#include "Platform/smart/SMARTHelperProtocol.h"

#include <gtest/gtest.h>

#include <set>

using namespace Platform;
using namespace Platform::SMARTHelperProtocol;

namespace {

// Copies the encoded request into a vector, so that a case can shorten, lengthen or empty it as
// well as change single bytes.
std::vector<std::uint8_t> bytesOf(const Request& request)
{
    const auto encoded = encode(request);
    return {encoded.begin(), encoded.end()};
}

} // namespace

TEST(SMARTHelperProtocol, RequestsRoundTrip)
{
    // The name of 32 letters is the longest one allowed: it fills bytes 8 to 39 and leaves no
    // padding. The one-letter-longer case is among the malformed requests below.
    const Request requests[] = {
        Request::open(SMARTProtocol::ata, "sda"),
        Request::open(SMARTProtocol::nvme, "nvme0n1"),
        Request::open(SMARTProtocol::ata, std::string(32, 'z')),
        Request::of(Operation::ataIdentify),
        Request::of(Operation::ataReadData),
        Request::of(Operation::ataReadThresholds),
        Request::of(Operation::ataReturnStatus),
        Request::of(Operation::ataReadLog, selfTestLogAddress),
        Request::of(Operation::ataSelfTest, shortSelfTest),
        Request::of(Operation::ataSelfTest, extendedSelfTest),
        Request::of(Operation::nvmeReadLog, nvmeHealthLog),
        Request::of(Operation::nvmeIdentify, nvmeIdentifyController),
        Request::of(Operation::ataCheckPowerMode),
    };
    for (const auto& request : requests) {
        const auto parsed = parseRequest(bytesOf(request));
        // Stops at the first refusal, because the comparison below needs a parsed value to read.
        ASSERT_TRUE(parsed.ok()) << static_cast<int>(request.operation) << ": " << parsed.error();
        EXPECT_EQ(parsed.value(), request);
    }
}

// The allow-list: for every operation byte and every argument byte, exactly
// the listed pairs are requests; every other opcode, log page, identify
// structure or self-test is refused before anything is sent to a drive.
TEST(SMARTHelperProtocol, OnlyTheListedCommandsAreRequests)
{
    const std::set<std::pair<int, int>> allowed = {
        {1, 1}, {1, 2},   // open an ATA or an NVMe disk
        {2, 0}, {3, 0}, {4, 0}, {5, 0}, // IDENTIFY DEVICE, READ DATA, READ THRESHOLDS, RETURN STATUS
        {6, 0x06},        // READ LOG: the self-test log only
        {7, 1}, {7, 2},   // EXECUTE OFF-LINE IMMEDIATE: short and extended self-tests only
        {8, 0x02},        // Get Log Page: SMART / Health only
        {9, 0x01},        // Identify: the controller only
        {10, 0},          // CHECK POWER MODE
    };
    // Walks all 65,536 pairs, so a newly accepted operation or argument fails here until the list
    // above names it too.
    for (int operation = 0; operation < 256; ++operation) {
        for (int argument = 0; argument < 256; ++argument) {
            // Each round starts from a fresh valid request, which keeps the magic and version
            // right; only the pair under test can then decide.
            auto bytes = bytesOf(Request::open(SMARTProtocol::ata, "sda"));
            bytes[5] = static_cast<std::uint8_t>(operation);
            bytes[6] = static_cast<std::uint8_t>(argument);
            // Without this, the "sda" left over from the open request would get listed pairs such
            // as (3, 0) refused, as a command must not carry a name.
            if (operation != 1) std::fill(bytes.begin() + 7, bytes.end(), 0); // only open names a disk
            // Comparing the two answers checks both directions: a listed pair that is refused
            // fails just as an unlisted one that is accepted.
            EXPECT_EQ(parseRequest(bytes).ok(), allowed.count({operation, argument}) == 1)
                << "operation " << operation << " argument " << argument;
        }
    }
}

TEST(SMARTHelperProtocol, MalformedRequestsAreRefused)
{
    // Byte 4 holds the version, 5 the operation, 6 the argument and 7 the name's length, here 3;
    // the name starts at byte 8 and zeros follow it.
    const auto good = bytesOf(Request::open(SMARTProtocol::ata, "sda"));
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> change;
    };
    // Each case breaks one rule and leaves the rest intact. With the NUL inside, the length still
    // says 3, so the name reads as 's', 0, 'a'. In the last case operation 3 with argument 0 is an
    // allowed pair, so the disk name that stays behind is the reason for refusal.
    const Case cases[] = {
        {"one byte short", [](auto& b) { b.pop_back(); }},
        {"one byte long", [](auto& b) { b.push_back(0); }},
        {"empty", [](auto& b) { b.clear(); }},
        {"wrong magic", [](auto& b) { b[0] = 'X'; }},
        {"older version", [](auto& b) { b[4] = 1; }},
        {"newer version", [](auto& b) { b[4] = 3; }},
        {"a name with a slash", [](auto& b) { b[8 + 1] = '/'; }},
        {"a name with a dot", [](auto& b) { b[8 + 1] = '.'; }},
        {"capital letters", [](auto& b) { b[8] = 'S'; }},
        {"a name with a NUL inside", [](auto& b) { b[8 + 1] = 0; }},
        {"an empty name", [](auto& b) { b[7] = 0; std::fill(b.begin() + 8, b.end(), 0); }},
        {"a name longer than its field", [](auto& b) { b[7] = 33; }},
        {"bytes after the name", [](auto& b) { b[39] = 'a'; }},
        {"a command that names a disk", [](auto& b) { b[5] = 3; b[6] = 0; }},
    };
    // The untouched request has to pass first; otherwise the refusals below could all come from a
    // fault in the starting bytes.
    ASSERT_TRUE(parseRequest(good).ok());
    for (const auto& c : cases) {
        auto bytes = good;
        c.change(bytes);
        EXPECT_FALSE(parseRequest(bytes).ok()) << c.what;
    }
}

TEST(SMARTHelperProtocol, ReplyHeaders)
{
    // 512 bytes is the page size the ATA reads and identify must carry; the NVMe identify case
    // uses 4096.
    const std::vector<std::uint8_t> page(512, 0xAB);
    struct Case {
        const char* what;
        Reply reply;
        // The operation the caller sent. It differs from the reply's own in just one case, the
        // answer to another request.
        Operation asked;
        bool accepted;
    };
    // A successful read needs its exact page, so 511 bytes are refused, and a failure must carry
    // none. The threshold flag belongs only to a successful status, the power mode only to a
    // successful power mode check. A reported size belongs to identify, where 0 and 512 pass and
    // 513, one more than the page, does not.
    const Case cases[] = {
        {"a page", {Operation::ataReadData, IOReturnCode::success, false, 0, page}, Operation::ataReadData, true},
        {"a failure without a page", {Operation::ataReadData, IOReturnCode::timeout, false, 0, {}}, Operation::ataReadData, true},
        {"identify with its size", {Operation::ataIdentify, IOReturnCode::success, false, 512, page}, Operation::ataIdentify, true},
        {"identify of 0 bytes", {Operation::ataIdentify, IOReturnCode::success, false, 0, page}, Operation::ataIdentify, true},
        {"a threshold exceeded", {Operation::ataReturnStatus, IOReturnCode::success, true, 0, {}}, Operation::ataReturnStatus, true},
        {"controller identify", {Operation::nvmeIdentify, IOReturnCode::success, false, 0, std::vector<std::uint8_t>(4096)},
         Operation::nvmeIdentify, true},
        {"an answer to another request", {Operation::ataReadThresholds, IOReturnCode::success, false, 0, page},
         Operation::ataReadData, false},
        {"success without its page", {Operation::ataReadData, IOReturnCode::success, false, 0, {}}, Operation::ataReadData, false},
        {"a short page", {Operation::ataReadData, IOReturnCode::success, false, 0, std::vector<std::uint8_t>(511)},
         Operation::ataReadData, false},
        {"a page with a failure", {Operation::ataReadData, IOReturnCode::ioError, false, 0, page}, Operation::ataReadData, false},
        {"a page where none belongs", {Operation::ataSelfTest, IOReturnCode::success, false, 0, page}, Operation::ataSelfTest, false},
        {"a threshold flag on a read", {Operation::ataReadData, IOReturnCode::success, true, 0, page}, Operation::ataReadData, false},
        {"a threshold flag on a failed status", {Operation::ataReturnStatus, IOReturnCode::ioError, true, 0, {}},
         Operation::ataReturnStatus, false},
        {"a power mode", {Operation::ataCheckPowerMode, IOReturnCode::success, false, 0, {}, 0xFF},
         Operation::ataCheckPowerMode, true},
        {"standby", {Operation::ataCheckPowerMode, IOReturnCode::success, false, 0, {}, 0x00}, Operation::ataCheckPowerMode,
         true},
        {"a power mode with a failure", {Operation::ataCheckPowerMode, IOReturnCode::timeout, false, 0, {}, 0x80},
         Operation::ataCheckPowerMode, false},
        {"a power mode on a read", {Operation::ataReadData, IOReturnCode::success, false, 0, page, 0x80},
         Operation::ataReadData, false},
        {"identify larger than its page", {Operation::ataIdentify, IOReturnCode::success, false, 513, page}, Operation::ataIdentify,
         false},
        {"a size on a read", {Operation::ataReadData, IOReturnCode::success, false, 512, page}, Operation::ataReadData, false},
    };
    for (const auto& c : cases) {
        const auto bytes = encode(c.reply);
        // Taking the first replyHeaderSize bytes of a shorter span would be undefined, so the
        // length is checked before.
        ASSERT_GE(bytes.size(), replyHeaderSize);
        // The parser sees the header without the payload, so a short page has to be caught by the
        // length the header states, before any of the page is read.
        const auto header = parseReplyHeader(std::span(bytes).first(replyHeaderSize), c.asked);
        EXPECT_EQ(header.ok(), c.accepted) << c.what;
        // A reply that was wrongly accepted has already been reported above; its fields have no
        // expected values worth comparing.
        if (header.ok() && c.accepted) {
            EXPECT_EQ(header->status, c.reply.status) << c.what;
            EXPECT_EQ(header->thresholdExceeded, c.reply.thresholdExceeded) << c.what;
            EXPECT_EQ(header->reportedSize, c.reply.reportedSize) << c.what;
            EXPECT_EQ(header->powerMode, c.reply.powerMode) << c.what;
            // The stated length has to match what follows the header: 512 for an ATA page, 0 for a
            // failure.
            EXPECT_EQ(header->payloadLength, c.reply.payload.size()) << c.what;
        }
    }

    // Byte-level damage to a good header.
    auto good = encode(Reply{Operation::ataReturnStatus, IOReturnCode::success, false, 0, {}});
    ASSERT_TRUE(parseReplyHeader(good, Operation::ataReturnStatus).ok());
    // Every round damages one byte of a fresh copy, so each refusal can be put down to that byte
    // alone.
    for (const std::size_t at : {0u, 4u, 6u, 7u}) {
        auto bytes = good;
        bytes[at] = 0x7F;
        EXPECT_FALSE(parseReplyHeader(bytes, Operation::ataReturnStatus).ok()) << "byte " << at;
    }
    // A header one byte short must be refused, not read past its end.
    EXPECT_FALSE(parseReplyHeader(std::span(good).first(replyHeaderSize - 1), Operation::ataReturnStatus).ok());
    // Every status code passes unchanged, whatever its value.
    auto odd = encode(Reply{Operation::ataReturnStatus, static_cast<IOReturn>(0xE00002ED), false, 0, {}});
    // The four bytes of this code are not the same read backwards, so writing and reading them in
    // different orders would show.
    EXPECT_EQ(parseReplyHeader(odd, Operation::ataReturnStatus)->status, IOReturnCode::notResponding);
}
