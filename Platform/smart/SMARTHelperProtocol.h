#pragma once

#include "Platform/smart/IOReturn.h"
#include "Platform/smart/SMARTClients.h"
#include "Support/Result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What a process without the capabilities for raw drive commands says to
// pelloran-smart-helper, the one program that holds them, and what it hears
// back. A connection serves one whole disk: the first request opens it, each
// later one is one drive command of a fixed list. Nothing in a request names
// a path, a command opcode or a transfer size: the helper builds every command
// itself, and only the ones listed here.
//
// Request, always 40 bytes:
//   0-3   magic "PLSH"
//   4     protocol version (2)
//   5     operation (Operation)
//   6     argument: the protocol for `open` (1 ATA, 2 NVMe), the log address
//         for `ataReadLog`, the test for `ataSelfTest` (1 short, 2 extended),
//         the log identifier for `nvmeReadLog`, the CNS value for
//         `nvmeIdentify`; 0 for the others
//   7     length of the disk name (1-32 for `open`, 0 for the others)
//   8-39  the disk name (lower-case letters and digits), zero-filled
// Reply, a 20-byte header and its payload:
//   0-3   magic "PLSH"
//   4     protocol version (2)
//   5     the operation answered
//   6     1 when SMART RETURN STATUS found a threshold exceeded, else 0
//   7     the power mode CHECK POWER MODE found (its count register) when
//         it succeeded, else 0
//   8-11  status (IOReturn, little-endian; 0 is success)
//   12-15 the size IDENTIFY DEVICE reported (little-endian, at most 512); 0 for the others
//   16-19 payload length (little-endian): the operation's page size on success, else 0
//   20-   payload
// Every field is checked on both sides; anything else is refused whole.
namespace Platform::SMARTHelperProtocol {

inline constexpr std::array<std::uint8_t, 4> magic = {'P', 'L', 'S', 'H'};
inline constexpr std::uint8_t version = 2;
inline constexpr std::size_t requestSize = 40;
inline constexpr std::size_t replyHeaderSize = 20;
inline constexpr std::size_t maxDiskNameLength = 32;

enum class Operation : std::uint8_t {
    open = 1,              // the disk to serve, and its protocol
    ataIdentify = 2,       // IDENTIFY DEVICE, 512 bytes
    ataReadData = 3,       // SMART READ DATA, 512 bytes
    ataReadThresholds = 4, // SMART READ ATTRIBUTE THRESHOLDS, 512 bytes
    ataReturnStatus = 5,   // SMART RETURN STATUS
    ataReadLog = 6,        // SMART READ LOG of the self-test log (address 06h), one 512-byte block
    ataSelfTest = 7,       // SMART EXECUTE OFF-LINE IMMEDIATE: short or extended self-test, off-line mode
    nvmeReadLog = 8,       // Get Log Page, SMART / Health Information (02h), 512 bytes
    nvmeIdentify = 9,      // Identify Controller (CNS 01h), 4096 bytes
    ataCheckPowerMode = 10, // CHECK POWER MODE: the drive's power mode, without spinning it up
};

// The only arguments the helper takes beyond `open`'s protocol.
inline constexpr std::uint8_t selfTestLogAddress = 0x06;
inline constexpr std::uint8_t shortSelfTest = 1;
inline constexpr std::uint8_t extendedSelfTest = 2;
inline constexpr std::uint8_t nvmeHealthLog = 0x02;
inline constexpr std::uint8_t nvmeIdentifyController = 0x01;

struct Request {
    Operation operation = Operation::open;
    std::uint8_t argument = 0;
    std::string disk; // only for `open`

    static Request open(SMARTProtocol protocol, std::string_view disk);
    static Request of(Operation operation, std::uint8_t argument = 0);

    bool operator==(const Request&) const = default;
};

struct Reply {
    Operation operation = Operation::open;
    IOReturn status = IOReturnCode::success;
    bool thresholdExceeded = false;
    std::uint32_t reportedSize = 0;
    std::vector<std::uint8_t> payload;
    std::uint8_t powerMode = 0; // only `ataCheckPowerMode`'s successful reply carries one

    bool operator==(const Reply&) const = default;
};

// The protocol `open`'s argument names; nothing for any other value.
std::optional<SMARTProtocol> protocolOf(std::uint8_t argument);
// Which protocol an operation belongs to (nothing for `open`).
std::optional<SMARTProtocol> protocolOf(Operation operation);
// The payload a successful reply to the operation carries: 512, 4096 or 0 bytes.
std::size_t payloadSize(Operation operation);

// The 40 bytes of a request. The request must be one `parseRequest` takes.
std::array<std::uint8_t, requestSize> encode(const Request& request);
// A request, or why these bytes are none: a wrong size, magic, version,
// operation or argument, a name that is not a disk name, or bytes that
// should be zero and are not.
Support::Result<Request, std::string> parseRequest(std::span<const std::uint8_t> bytes);

// The header and payload of a reply. The reply must be one the checks below accept.
std::vector<std::uint8_t> encode(const Reply& reply);

// What a reply header says, before its payload is read.
struct ReplyHeader {
    Operation operation = Operation::open;
    IOReturn status = IOReturnCode::success;
    bool thresholdExceeded = false;
    std::uint32_t reportedSize = 0;
    std::uint32_t payloadLength = 0;
    std::uint8_t powerMode = 0;
};
// The header of the reply to `asked`, or why these bytes are none: a wrong
// size, magic or version, another operation, a payload length other than the
// operation's page size on success or 0 on failure, a flag, power mode or
// size the operation does not carry.
Support::Result<ReplyHeader, std::string> parseReplyHeader(std::span<const std::uint8_t> bytes, Operation asked);

} // namespace Platform::SMARTHelperProtocol
