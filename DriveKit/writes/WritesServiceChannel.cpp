/*
 * Frames the messages between the writes service and its clients, and moves them over a socket
 * under a deadline. encode builds a frame and send writes it; receive reads one from a blocking
 * caller's socket, while parse takes one from bytes already collected. Both reading paths go
 * through readHeader, so they apply the same kind and length limits. Sending and receiving
 * alternate a poll in await with a non-blocking call, which keeps the waiting in one place.
 */
#include "DriveKit/writes/WritesServiceChannel.h"

#include "DriveKit/writes/WritesServiceReply.h"
#include "Platform/Paths.h"
#include "Support/BigEndian.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace DriveKit::WritesServiceChannel {

namespace {

using Reason = Failure::Reason;

Failure failed(Reason reason, std::string description) { return Failure{reason, std::move(description)}; }

// Shared by encode, which cuts to this limit, and readHeader, which refuses beyond it; a changed
// limit therefore reaches both sides.
std::size_t limitFor(Kind kind)
{
    switch (kind) {
    case Kind::call: return maxCallBytes;
    case Kind::reply: return WritesServiceReply::maxBytes;
    case Kind::error: return maxErrorBytes;
    }
    return 0;
}

// Takes the raw byte, so it can be checked before it is cast to Kind. Direction matters: a service
// refuses 'R' and 'E', and a client refuses 'C'.
bool receives(Receiver receiver, char kind)
{
    if (receiver == Receiver::service) return kind == static_cast<char>(Kind::call);
    return kind == static_cast<char>(Kind::reply) || kind == static_cast<char>(Kind::error);
}

// Milliseconds left until the deadline, at least 0.
int millisecondsLeft(Support::Duration deadline)
{
    const auto left = deadline - Support::SystemClock::shared().uptime();
    if (left <= Support::Duration::zero()) return 0;
    // Rounded up, so 0.3 ms left waits 1 ms instead of becoming 0 and spinning until the deadline.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // The cap keeps the value within an int; await loops, so a longer deadline is waited out in
    // slices of at most a minute.
    return milliseconds > 60'000 ? 60'000 : static_cast<int>(milliseconds);
}

// Waits until the socket is ready for the events or the deadline passes.
Support::Result<void, Failure> await(int fd, short events, Support::Duration deadline)
{
    while (true) {
        pollfd entry{fd, events, 0};
        // Computed anew on every pass, so interrupted waits do not extend the deadline. With the
        // deadline passed it is 0, and poll still reports a socket that is ready now.
        const int timeout = millisecondsLeft(deadline);
        const int ready = ::poll(&entry, 1, timeout);
        // Also true for a hang-up or socket error; the recv or send that follows reports which.
        if (ready > 0) return {};
        if (ready < 0 && errno != EINTR) return Support::failure(failed(Reason::broken, std::strerror(errno)));
        // A poll that ran out after a capped slice goes round again; only a passed deadline is a
        // timeout.
        if (ready == 0 && millisecondsLeft(deadline) == 0) {
            return Support::failure(failed(Reason::timedOut, "no answer in time"));
        }
    }
}

// Reads exactly `count` bytes; `started` tells whether a frame has begun.
Support::Result<void, Failure> receiveExactly(int fd, char* into, std::size_t count, bool started,
                                              Support::Duration deadline)
{
    std::size_t done = 0;
    while (done < count) {
        auto ready = await(fd, POLLIN, deadline);
        if (!ready.ok()) return ready;
        // Non-blocking even after poll reported readiness, because a recv that found nothing could
        // otherwise block past the deadline.
        const ssize_t got = ::recv(fd, into + done, count - done, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return Support::failure(failed(Reason::broken, std::strerror(errno)));
        }
        if (got == 0) {
            // An end of stream between frames is an ordinary close; after even one byte of a frame
            // it is a broken connection.
            if (!started && done == 0) return Support::failure(failed(Reason::closed, "the connection was closed"));
            return Support::failure(failed(Reason::broken, "the connection was closed within a frame"));
        }
        done += static_cast<std::size_t>(got);
    }
    return {};
}

} // namespace

std::filesystem::path socketPath(const Platform::Machine& machine)
{
    const auto* simulated = machine.simulatedMachine();
    if (!simulated) return Platform::Paths::runtimeFolder() / "writes.socket";
    // The file's own path, however it was named; FNV-1a, the same in every process.
    std::error_code error;
    // Resolves links and relative parts, so different spellings of one file lead to the same
    // socket. If that fails, the path is used as given.
    auto file = std::filesystem::weakly_canonical(simulated->origin(), error);
    if (error) file = simulated->origin();
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : file.string()) {
        // The cast keeps bytes above 0x7F from being sign-extended, which would alter the upper
        // bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string name = "writes-";
    // Takes four bits at a time from the top, shifts 60 down to 0, which gives 16 digits with
    // leading zeros kept.
    for (int shift = 60; shift >= 0; shift -= 4) name.push_back(digits[(hash >> shift) & 0xF]);
    return Platform::Paths::runtimeFolder() / (name + ".socket");
}

std::filesystem::path lockPath(const std::filesystem::path& socket)
{
    // replace_extension changes the path in place, so it works on a copy: "writes.socket" becomes
    // "writes.lock".
    auto path = socket;
    return path.replace_extension(".lock");
}

std::filesystem::path statePath(const std::filesystem::path& socket)
{
    auto path = socket;
    return path.replace_extension(".state");
}

std::string encode(Kind kind, std::string_view payload)
{
    // Cut before the length is taken, so the header matches the bytes that follow.
    payload = payload.substr(0, limitFor(kind));
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string bytes;
    bytes.reserve(headerBytes + payload.size());
    bytes.push_back(static_cast<char>(kind));
    // Makes room for the four length bytes that the next line fills. For "snapshot" the frame is
    // 'C', 0, 0, 0, 8 and the 8 letters, 13 bytes in all.
    bytes.resize(headerBytes);
    Support::BigEndian::write(bytes, 1, headerBytes - 1, length);
    bytes.append(payload);
    return bytes;
}

Support::Result<Header, Failure> readHeader(std::string_view bytes, Receiver receiver)
{
    if (bytes.size() < headerBytes) return Support::failure(failed(Reason::malformed, "the frame header is incomplete"));
    if (!receives(receiver, bytes[0])) return Support::failure(failed(Reason::malformed, "unknown frame kind"));
    const auto length = static_cast<std::uint32_t>(Support::BigEndian::read(bytes.substr(1, headerBytes - 1)));
    const Kind kind = static_cast<Kind>(bytes[0]);
    // Checked before any payload is read, so the length a peer announces cannot make receive
    // allocate more than the kind's limit.
    if (length > limitFor(kind)) return Support::failure(failed(Reason::malformed, "the frame is too long"));
    return Header{kind, length};
}

Support::Result<std::optional<Parsed>, Failure> parse(std::string_view bytes, Receiver receiver)
{
    // Refuses a wrong first byte at once, even when the rest of the header has not arrived.
    if (!bytes.empty() && !receives(receiver, bytes[0])) {
        return Support::failure(failed(Reason::malformed, "unknown frame kind"));
    }
    if (bytes.size() < headerBytes) return std::optional<Parsed>{};
    auto header = readHeader(bytes, receiver);
    if (!header.ok()) return Support::failure(header.error());
    // Compares without adding to the announced length; the header test above keeps the subtraction
    // from wrapping below zero.
    if (bytes.size() - headerBytes < header->length) return std::optional<Parsed>{};
    // Bytes after the frame stay with the caller, who drops `consumed` bytes before parsing again.
    return std::optional<Parsed>{Parsed{Frame{header->kind, std::string(bytes.substr(headerBytes, header->length))},
                                        headerBytes + header->length}};
}

Support::Result<void, Failure> send(int fd, std::string_view bytes, Support::Duration deadline)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        auto ready = await(fd, POLLOUT, deadline);
        if (!ready.ok()) return ready;
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return Support::failure(failed(Reason::broken, std::strerror(errno)));
        }
        // A send may take only part of the bytes; the next pass goes on from there.
        done += static_cast<std::size_t>(sent);
    }
    return {};
}

Support::Result<Frame, Failure> receive(int fd, Receiver receiver, Support::Duration deadline)
{
    char headerBytesRead[headerBytes];
    // The first byte is read alone with `started` false, so only a close at this point counts as
    // closed; the later reads pass true.
    auto got = receiveExactly(fd, headerBytesRead, 1, false, deadline);
    if (!got.ok()) return Support::failure(got.error());
    // A byte that starts no frame is refused at once, without waiting for a length.
    if (!receives(receiver, headerBytesRead[0])) return Support::failure(failed(Reason::malformed, "unknown frame kind"));
    got = receiveExactly(fd, headerBytesRead + 1, headerBytes - 1, true, deadline);
    if (!got.ok()) return Support::failure(got.error());
    auto header = readHeader(std::string_view(headerBytesRead, headerBytes), receiver);
    if (!header.ok()) return Support::failure(header.error());
    Frame frame{header->kind, std::string(header->length, '\0')};
    if (header->length > 0) {
        got = receiveExactly(fd, frame.payload.data(), header->length, true, deadline);
        if (!got.ok()) return Support::failure(got.error());
    }
    return frame;
}

} // namespace DriveKit::WritesServiceChannel
