#pragma once

#include "Platform/Machine.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace DriveKit {

// How the writes service and its clients talk: a Unix stream socket in the
// user's private runtime folder, carrying frames of
//   one byte of kind | four bytes of payload length, big-endian | the payload.
// Kinds:
//   'C' call   client → service  the call's name: "snapshot" (at most 64 bytes)
//   'R' reply  service → client  the call's reply data, unchanged (at most WritesServiceReply::maxBytes)
//   'E' error  service → client  why a request was refused or not understood, English (at most 1024 bytes)
// A connection may carry any number of calls, one at a time. After a frame it
// cannot read (unknown kind, too long) the service answers with an error and
// closes the connection; an unknown call gets an error and the connection stays.
namespace WritesServiceChannel {

enum class Kind : char { call = 'C', reply = 'R', error = 'E' };
enum class Receiver { service, client };

inline constexpr std::size_t headerBytes = 5;
inline constexpr std::size_t maxCallBytes = 64;
inline constexpr std::size_t maxErrorBytes = 1024;
inline constexpr std::string_view snapshotCall = "snapshot";

// The socket of the service that answers for the machine, in the user's
// runtime folder: "writes.socket" for this computer, and for a simulated
// machine "writes-<16 hexadecimal digits>.socket", named after its file. A
// service answers for the machine it was started on; a program showing
// another machine finds no service there and starts its own.
std::filesystem::path socketPath(const Platform::Machine& machine);
// Beside a socket, its name's extension replaced: the lock its service holds
// while it serves (".lock"), and what the service's counters remember
// between runs (".state"), so each machine's service has its own.
std::filesystem::path lockPath(const std::filesystem::path& socket);
std::filesystem::path statePath(const std::filesystem::path& socket);

struct Frame {
    Kind kind = Kind::call;
    std::string payload;

    bool operator==(const Frame&) const = default;
};

struct Header {
    Kind kind = Kind::call;
    std::uint32_t length = 0;
};

// Why a frame could not be read or written.
struct Failure {
    enum class Reason {
        closed,    // the peer closed the connection before a frame began
        timedOut,  // the deadline passed
        broken,    // the connection failed or closed within a frame
        malformed, // the bytes are not a frame this side receives
    };
    Reason reason = Reason::broken;
    std::string description;
};

// The frame's bytes; the payload is cut to the kind's limit.
std::string encode(Kind kind, std::string_view payload);

// The header at the front of `bytes` (at least `headerBytes` of them): refused
// when its kind is not one the receiver reads or its length exceeds the kind's limit.
Support::Result<Header, Failure> readHeader(std::string_view bytes, Receiver receiver);

// The first whole frame of `bytes` with the number of bytes it took; nothing
// while more bytes are needed.
struct Parsed {
    Frame frame;
    std::size_t consumed = 0;
};
Support::Result<std::optional<Parsed>, Failure> parse(std::string_view bytes, Receiver receiver);

// Blocking I/O on a connected socket, bounded by a deadline on the monotonic
// clock (SystemClock uptime). Writing never raises SIGPIPE.
Support::Result<void, Failure> send(int fd, std::string_view bytes, Support::Duration deadline);
Support::Result<Frame, Failure> receive(int fd, Receiver receiver, Support::Duration deadline);

} // namespace WritesServiceChannel

} // namespace DriveKit
