/*
 * Carries datagrams and byte streams between processes through Unix socket files. A server calls
 * bind(), then takes messages with receiveDatagram(), or connections with accept(), whose peer
 * peerOf() can name. A client uses sendDatagram(), or connect() followed by sendAll() and
 * receiveAll(). Functions that take a path turn it into a socket address first and fail before any
 * system call when it does not fit. Nothing is remembered between calls: open sockets belong to
 * the FileDescriptor handed back, and failures come back as text.
 */
#include "Platform/ipc/LocalSocket.h"

#include "Platform/Paths.h"
#include "Support/Clock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform::LocalSocket {

namespace fs = std::filesystem;

namespace {

// Reads errno, so it has to run before another call can overwrite the value the failing one left.
std::string socketErrorText(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

// Gives nothing for a path that cannot be an address. The terminating NUL has to fit as well: with
// Linux's 108-byte sun_path a path of 107 bytes is accepted and one of 108 is refused, rather than
// cut short to the name of a different file.
std::optional<sockaddr_un> addressOf(const fs::path& path)
{
    const std::string text = path.string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (text.empty() || text.size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

Support::Duration uptimeNow() { return Support::SystemClock::shared().uptime(); }

// Rounds up, so 0.4 ms left becomes 1 ms; rounding down would hand poll() a 0 and end the wait
// early. A deadline already past gives 0, with which poll() still reports a descriptor that is
// ready now.
int millisecondsLeft(Support::Duration deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - uptimeNow()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 60'000)) : 0;
}

// Waits for the descriptor to be ready for `events` until the deadline.
bool waitFor(int fd, short events, Support::Duration deadline)
{
    while (true) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        // Also true for a hangup or an error, which poll() reports unasked; the caller's next send
        // or recv then finds out which it was.
        if (ready > 0) return true;
        if (ready == 0) return false;
        // After a signal the next turn works out the time left anew, so interruptions do not push
        // the deadline back.
        if (errno != EINTR) return false;
    }
}

} // namespace

Support::Result<FileDescriptor, std::string> bind(const fs::path& path, Kind kind)
{
    const auto address = addressOf(path);
    if (!address) return Support::failure("unusable socket path: " + path.string());
    if (auto folder = Paths::ensurePrivateFolder(path.parent_path()); !folder.ok()) return Support::failure(folder.error());

    struct stat existing {};
    // lstat() looks at the entry itself, so a symbolic link counts as something other than a
    // socket and is refused, wherever it points. An old socket has to go because binding to a name
    // that exists fails.
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode) || existing.st_uid != ::geteuid()) {
            return Support::failure("something other than this user's socket is at " + path.string());
        }
        if (::unlink(path.c_str()) != 0) return Support::failure(socketErrorText("cannot remove the old socket " + path.string()));
    }
    const int type = kind == Kind::datagram ? SOCK_DGRAM : SOCK_STREAM;
    FileDescriptor socket(::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.isOpen()) return Support::failure(socketErrorText("cannot make a socket"));
    if (kind == Kind::datagram) {
        const int on = 1;
        // Asked for before the socket has a name, so no datagram can arrive ahead of the request.
        if (::setsockopt(socket.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
            return Support::failure(socketErrorText("cannot ask for senders' credentials"));
        }
    }
    if (auto bound = bindOwnerOnly(socket.get(), path); !bound.ok()) return Support::failure(bound.error());
    // Listening starts only once bindOwnerOnly() has set the mode; until then the kernel refuses
    // connections to the socket.
    if (kind == Kind::stream && ::listen(socket.get(), 16) != 0) {
        return Support::failure(socketErrorText("cannot listen on " + path.string()));
    }
    return socket;
}

Support::Result<void, std::string> bindOwnerOnly(int fd, const fs::path& path)
{
    const auto address = addressOf(path);
    if (!address) return Support::failure("unusable socket path: " + path.string());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        return Support::failure(socketErrorText("cannot bind " + path.string()));
    }
    if (::chmod(path.c_str(), 0600) != 0) {
        // The text is made before unlink(), which may change errno.
        const std::string problem = socketErrorText("cannot make " + path.string() + " this user's alone");
        ::unlink(path.c_str());
        return Support::failure(problem);
    }
    return {};
}

// Asks the kernel for the credentials it recorded when the connection was made. Nothing comes back
// when the call fails or the size differs, so a caller does not mistake the zeros in `credentials`
// for uid 0.
std::optional<Peer> peerOf(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) {
        return std::nullopt;
    }
    return Peer{credentials.uid, credentials.pid};
}

Support::Result<std::optional<Datagram>, std::string> receiveDatagram(int fd, std::size_t maxBytes)
{
    Datagram datagram;
    datagram.bytes.resize(maxBytes);
    iovec part{datagram.bytes.data(), datagram.bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received = 0;
    do {
        received = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        // An empty queue is an ordinary outcome: success holding no datagram, which differs from a
        // datagram of zero bytes.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<Datagram>{};
        return Support::failure(socketErrorText("cannot receive"));
    }
    // The buffer shrinks from maxBytes to what was stored. With maxBytes 100, a datagram of 150
    // bytes leaves its first 100 here and sets `truncated`; the kernel drops the rest.
    datagram.bytes.resize(static_cast<std::size_t>(received));
    datagram.truncated = (message.msg_flags & MSG_TRUNC) != 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS &&
            header->cmsg_len == CMSG_LEN(sizeof(ucred))) {
            ucred credentials{};
            // Copied out rather than read through a cast pointer, since CMSG_DATA does not promise
            // alignment for the structure.
            std::memcpy(&credentials, CMSG_DATA(header), sizeof credentials);
            datagram.sender = Peer{credentials.uid, credentials.pid};
        }
    }
    return std::optional<Datagram>{std::move(datagram)};
}

Support::Result<void, std::string> sendDatagram(const fs::path& path, std::string_view bytes)
{
    const auto address = addressOf(path);
    if (!address) return Support::failure("unusable socket path: " + path.string());
    FileDescriptor socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.isOpen()) return Support::failure(socketErrorText("cannot make a socket"));
    ssize_t sent = 0;
    do {
        // A Unix datagram goes whole or not at all, so there is no remainder to send. With
        // MSG_DONTWAIT a full receiver queue is a failure at once, not a wait.
        sent = ::sendto(socket.get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return Support::failure(socketErrorText("cannot send to " + path.string()));
    return {};
}

// The descriptor returned is a blocking one, unlike those from bind() and accept(). sendAll() and
// receiveAll() pass MSG_DONTWAIT on each call, so they treat both kinds alike.
Support::Result<FileDescriptor, std::string> connect(const fs::path& path)
{
    const auto address = addressOf(path);
    if (!address) return Support::failure("unusable socket path: " + path.string());
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.isOpen()) return Support::failure(socketErrorText("cannot make a socket"));
    int connected = 0;
    do {
        connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) return Support::failure(socketErrorText("cannot connect to " + path.string()));
    return socket;
}

Support::Result<std::optional<FileDescriptor>, std::string> accept(int listeningFd)
{
    int fd = -1;
    do {
        fd = ::accept4(listeningFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // ECONNABORTED means the client gave up before it was accepted; the listening socket is
        // still good, so this counts as nothing waiting.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) return std::optional<FileDescriptor>{};
        return Support::failure(socketErrorText("cannot accept a connection"));
    }
    return std::optional<FileDescriptor>{FileDescriptor(fd)};
}

// The deadline is fixed once, so a peer that drains the socket in small steps does not renew the
// limit. Empty input succeeds without touching the descriptor. On failure part of the bytes may
// already have gone out.
Support::Result<void, std::string> sendAll(int fd, std::string_view bytes, std::chrono::milliseconds limit)
{
    const auto deadline = uptimeNow() + std::chrono::duration_cast<Support::Duration>(limit);
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error; otherwise SIGPIPE would by default
        // end the process.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline)) return Support::failure(std::string("the peer takes nothing more"));
            continue;
        }
        return Support::failure(socketErrorText("cannot send"));
    }
    return {};
}

Support::Result<std::string, std::string> receiveAll(int fd, std::size_t maxBytes, std::chrono::milliseconds limit)
{
    const auto deadline = uptimeNow() + std::chrono::duration_cast<Support::Duration>(limit);
    std::string bytes;
    char buffer[4096];
    while (true) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Zero means the peer closed or shut down its sending side, which is the only way to
        // succeed here: a peer that keeps its side open runs into the limit.
        if (got == 0) return bytes;
        if (got > 0) {
            // Checked before appending, so `bytes` never exceeds maxBytes. With a limit of 5000,
            // reads of 4096 and 904 pass, while 4096 and 905 fail.
            if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
                return Support::failure("more than " + std::to_string(maxBytes) + " bytes");
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(fd, POLLIN, deadline)) return Support::failure(std::string("the peer stopped sending before the end"));
            continue;
        }
        return Support::failure(socketErrorText("cannot receive"));
    }
}

} // namespace Platform::LocalSocket
