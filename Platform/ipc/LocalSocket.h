#pragma once

#include "Platform/ipc/FileDescriptor.h"
#include "Support/Result.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Unix sockets between the processes of one user, in the private runtime
// folder. Whoever serves on a socket checks who its peer is (the kernel's
// credentials of the sender), never what the peer claims.
namespace Platform::LocalSocket {

enum class Kind { datagram, stream };

// Binds a socket at the path: the folder is made private (0700, this user's,
// not a link) first; a socket this user left behind at the path is replaced,
// anything else there is refused; the socket is made 0600 (`bindOwnerOnly`).
// A datagram socket receives each sender's credentials; a stream socket listens.
Support::Result<FileDescriptor, std::string> bind(const std::filesystem::path& path, Kind kind);

// Binds an unbound socket at a path in a folder that is private already, and
// gives the socket file the mode 0600. The process's umask stays as it is:
// other threads make files meanwhile, and no one else can reach the socket
// in the folder before its mode is set.
Support::Result<void, std::string> bindOwnerOnly(int fd, const std::filesystem::path& path);

// Who is at the other end: the kernel's account, not the peer's word.
struct Peer {
    uid_t uid = 0;
    pid_t pid = 0;
};

// The peer of a connected stream socket.
std::optional<Peer> peerOf(int fd);

struct Datagram {
    std::string bytes;
    std::optional<Peer> sender; // absent when the kernel attached no credentials
    bool truncated = false;     // longer than the receiver takes
};

// Takes one datagram waiting on the socket without blocking; nothing when none waits.
Support::Result<std::optional<Datagram>, std::string> receiveDatagram(int fd, std::size_t maxBytes);

// Sends one datagram to the socket at the path.
Support::Result<void, std::string> sendDatagram(const std::filesystem::path& path, std::string_view bytes);

// Connects to the stream socket at the path.
Support::Result<FileDescriptor, std::string> connect(const std::filesystem::path& path);

// Accepts one waiting connection of a listening socket without blocking; nothing when none waits.
Support::Result<std::optional<FileDescriptor>, std::string> accept(int listeningFd);

// Writes every byte, waiting at most `limit` in all.
Support::Result<void, std::string> sendAll(int fd, std::string_view bytes, std::chrono::milliseconds limit);

// Reads until the peer stops sending, waiting at most `limit` in all; more than
// `maxBytes` is a failure.
Support::Result<std::string, std::string> receiveAll(int fd, std::size_t maxBytes, std::chrono::milliseconds limit);

} // namespace Platform::LocalSocket
