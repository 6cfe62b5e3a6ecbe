/*
 * Turns the helper's requests and replies into fixed-layout bytes and back, refusing bytes that
 * break the layout. A request goes through `encode` on the asking side and `parseRequest` on the
 * receiving side, which checks size, magic and version before it interprets the operation,
 * argument and disk name. A reply goes back through the other `encode`; `parseReplyHeader` reads
 * only its first 20 bytes and needs the operation that was asked, because the flag, sizes and
 * power mode it accepts depend on it. Nothing here keeps state between calls, so matching a reply
 * to its request is left to the caller's `asked`.
 */
#include "Platform/smart/SMARTHelperProtocol.h"

#include "Platform/DiskName.h"
#include "Platform/smart/HostDiskNode.h"

#include <algorithm>

namespace Platform::SMARTHelperProtocol {

namespace {

// This file is part of the helper, which loads no formatting library: the
// few numbers of its messages are joined by hand.
std::string number(std::size_t value) { return std::to_string(value); }

// The name field follows eight single-byte fields and ends the request: 8 + `maxDiskNameLength`
// (32) = `requestSize` (40). Changing one of the three means changing the others.
constexpr std::size_t nameOffset = 8;

void putLittleEndian32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    // Low byte first whatever the host's byte order: 4096 (0x1000) is stored as 00 10 00 00. The
    // caller must have made room for `at + 4` bytes.
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Each byte is widened to 32 bits before the shift; as a plain promoted int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

std::optional<Operation> operationOf(std::uint8_t byte)
{
    // The range test works only while the enumerators run without gaps from `open` (1) to
    // `ataCheckPowerMode` (10): 0 and 11 are refused. An operation added after the last one must
    // become the new upper bound, or it is rejected here.
    if (byte < static_cast<std::uint8_t>(Operation::open) || byte > static_cast<std::uint8_t>(Operation::ataCheckPowerMode)) {
        return std::nullopt;
    }
    return static_cast<Operation>(byte);
}

// The allow-list of arguments: exactly one log, one identify structure, two self-tests.
bool argumentAllowed(Operation operation, std::uint8_t argument)
{
    // There is no default case, so a compiler can warn when a new operation is not listed; until
    // it is, the final return refuses it with any argument.
    switch (operation) {
    case Operation::open: return protocolOf(argument).has_value();
    case Operation::ataReadLog: return argument == selfTestLogAddress;
    case Operation::ataSelfTest: return argument == shortSelfTest || argument == extendedSelfTest;
    case Operation::nvmeReadLog: return argument == nvmeHealthLog;
    case Operation::nvmeIdentify: return argument == nvmeIdentifyController;
    case Operation::ataIdentify:
    case Operation::ataReadData:
    case Operation::ataReadThresholds:
    case Operation::ataReturnStatus:
    case Operation::ataCheckPowerMode: return argument == 0;
    }
    return false;
}

} // namespace

Request Request::open(SMARTProtocol protocol, std::string_view disk)
{
    // The name is copied unchecked; `parseRequest` is where it must pass as a plain disk name.
    return Request{Operation::open, static_cast<std::uint8_t>(protocol == SMARTProtocol::ata ? 1 : 2), std::string(disk)};
}

Request Request::of(Operation operation, std::uint8_t argument)
{
    return Request{operation, argument, {}};
}

std::optional<SMARTProtocol> protocolOf(std::uint8_t argument)
{
    if (argument == 1) return SMARTProtocol::ata;
    if (argument == 2) return SMARTProtocol::nvme;
    return std::nullopt;
}

std::optional<SMARTProtocol> protocolOf(Operation operation)
{
    switch (operation) {
    // An open request carries its protocol in the argument, which the other overload reads.
    case Operation::open: return std::nullopt;
    case Operation::nvmeReadLog:
    case Operation::nvmeIdentify: return SMARTProtocol::nvme;
    case Operation::ataIdentify:
    case Operation::ataReadData:
    case Operation::ataReadThresholds:
    case Operation::ataReturnStatus:
    case Operation::ataReadLog:
    case Operation::ataSelfTest:
    case Operation::ataCheckPowerMode: return SMARTProtocol::ata;
    }
    return std::nullopt;
}

std::size_t payloadSize(Operation operation)
{
    // `parseReplyHeader` holds a successful reply to exactly these sizes, so both ends must be
    // built with the same table.
    switch (operation) {
    case Operation::ataIdentify:
    case Operation::ataReadData:
    case Operation::ataReadThresholds:
    case Operation::ataReadLog:
    case Operation::nvmeReadLog: return 512;
    case Operation::nvmeIdentify: return 4096;
    case Operation::open:
    case Operation::ataReturnStatus:
    case Operation::ataSelfTest:
    case Operation::ataCheckPowerMode: return 0;
    }
    return 0;
}

std::array<std::uint8_t, requestSize> encode(const Request& request)
{
    // Starts all zero, which leaves the bytes after a short name as `parseRequest` requires them.
    std::array<std::uint8_t, requestSize> bytes{};
    std::copy(magic.begin(), magic.end(), bytes.begin());
    bytes[4] = version;
    bytes[5] = static_cast<std::uint8_t>(request.operation);
    bytes[6] = request.argument;
    // The clamp keeps the copy inside the 40-byte array and the length within its one byte.
    const auto length = std::min(request.disk.size(), maxDiskNameLength);
    bytes[7] = static_cast<std::uint8_t>(length);
    std::copy_n(request.disk.begin(), length, bytes.begin() + nameOffset);
    return bytes;
}

Support::Result<Request, std::string> parseRequest(std::span<const std::uint8_t> bytes)
{
    // Must come first: the fixed indexes and the subspan below rely on all 40 bytes being there.
    if (bytes.size() != requestSize) return Support::failure("a request is " + number(requestSize) + " bytes, not " + number(bytes.size()));
    if (!std::equal(magic.begin(), magic.end(), bytes.begin())) return Support::failure(std::string("not a request (wrong magic)"));
    if (bytes[4] != version) return Support::failure("request version " + number(bytes[4]) + " is not " + number(version));
    const auto operation = operationOf(bytes[5]);
    if (!operation) return Support::failure("operation " + number(bytes[5]) + " is not one the helper carries out");
    const std::uint8_t argument = bytes[6];
    if (!argumentAllowed(*operation, argument)) {
        return Support::failure("operation " + number(bytes[5]) + " does not take argument " + number(argument));
    }
    const std::size_t length = bytes[7];
    const auto name = bytes.subspan(nameOffset, maxDiskNameLength);
    // Has to precede the padding check, where a larger length would move the start iterator past
    // the end of the 32-byte field.
    if (length > maxDiskNameLength) return Support::failure("a disk name of " + number(length) + " bytes is too long");
    // For "sda" the length is 3, so bytes 11 to 39 must be zero. Each accepted request thus has a
    // single encoding.
    if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(length), name.end(), [](std::uint8_t b) { return b == 0; })) {
        return Support::failure(std::string("bytes after the disk name are not zero"));
    }
    Request request{*operation, argument, std::string(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length))};
    if (*operation == Operation::open) {
        if (!DiskName::isPlain(request.disk)) return Support::failure(std::string("the disk name is not a plain disk name"));
    } else if (length != 0) {
        return Support::failure(std::string("only open names a disk"));
    }
    return request;
}

std::vector<std::uint8_t> encode(const Reply& reply)
{
    // A successful `nvmeIdentify` reply takes 20 + 4096 = 4116 bytes, sent as one block.
    std::vector<std::uint8_t> bytes(replyHeaderSize + reply.payload.size(), 0);
    std::copy(magic.begin(), magic.end(), bytes.begin());
    bytes[4] = version;
    bytes[5] = static_cast<std::uint8_t>(reply.operation);
    bytes[6] = reply.thresholdExceeded ? 1 : 0;
    bytes[7] = reply.powerMode;
    putLittleEndian32(bytes, 8, static_cast<std::uint32_t>(reply.status));
    putLittleEndian32(bytes, 12, reply.reportedSize);
    putLittleEndian32(bytes, 16, static_cast<std::uint32_t>(reply.payload.size()));
    std::copy(reply.payload.begin(), reply.payload.end(), bytes.begin() + replyHeaderSize);
    return bytes;
}

Support::Result<ReplyHeader, std::string> parseReplyHeader(std::span<const std::uint8_t> bytes, Operation asked)
{
    // Expects the header alone; the caller reads the payload afterwards, using `payloadLength`.
    if (bytes.size() != replyHeaderSize) {
        return Support::failure("a reply header is " + number(replyHeaderSize) + " bytes, not " + number(bytes.size()));
    }
    if (!std::equal(magic.begin(), magic.end(), bytes.begin())) return Support::failure(std::string("not a reply (wrong magic)"));
    if (bytes[4] != version) return Support::failure("reply version " + number(bytes[4]) + " is not " + number(version));
    // Catches a reply that belongs to another request, which would otherwise be read by the wrong
    // operation's rules.
    if (bytes[5] != static_cast<std::uint8_t>(asked)) {
        return Support::failure("a reply to operation " + number(static_cast<std::size_t>(asked)) + " answered operation " + number(bytes[5]));
    }
    ReplyHeader header;
    header.operation = asked;
    header.status = static_cast<IOReturn>(littleEndian32(bytes, 8));
    header.reportedSize = littleEndian32(bytes, 12);
    header.payloadLength = littleEndian32(bytes, 16);
    // Any status value is accepted and passed on; only whether it is success affects the checks
    // below.
    const bool succeeded = header.status == IOReturnCode::success;
    // A flag of 1 passes only in a successful `ataReturnStatus` reply; 2 or more is refused for
    // every operation.
    if (bytes[6] > 1 || (bytes[6] == 1 && !(asked == Operation::ataReturnStatus && succeeded))) {
        return Support::failure("a reply flag of " + number(bytes[6]) + " to operation " + number(static_cast<std::size_t>(asked)));
    }
    header.thresholdExceeded = bytes[6] == 1;
    if (bytes[7] != 0 && !(asked == Operation::ataCheckPowerMode && succeeded)) {
        return Support::failure("a power mode of " + number(bytes[7]) + " in a reply to operation " +
                                number(static_cast<std::size_t>(asked)));
    }
    header.powerMode = bytes[7];
    // The limit does not depend on the status: a failed `ataIdentify` may still report up to 512
    // bytes.
    if (header.reportedSize > (asked == Operation::ataIdentify ? 512u : 0u)) {
        return Support::failure("a reported size of " + number(header.reportedSize) + " bytes in a reply to operation " +
                                number(static_cast<std::size_t>(asked)));
    }
    // A successful `nvmeIdentify` must announce 4096 bytes and a failed one 0, so an accepted
    // `payloadLength` never exceeds the operation's own page size.
    const std::size_t expected = succeeded ? payloadSize(asked) : 0;
    if (header.payloadLength != expected) {
        return Support::failure("a reply to operation " + number(static_cast<std::size_t>(asked)) + " carries " +
                                number(header.payloadLength) + " bytes, not " + number(expected));
    }
    return header;
}

} // namespace Platform::SMARTHelperProtocol
