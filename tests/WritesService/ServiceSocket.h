#pragma once

// What the tests of the writes service share to reach it: a deadline a few
// seconds ahead, and a connection to its socket.

#include "Support/Clock.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ServiceSocket {

// The uptime `wait` from now: the deadline the tests give a reply.
inline Support::Duration soon(std::chrono::milliseconds wait = std::chrono::milliseconds(5000))
{
    return Support::SystemClock::shared().uptime() + std::chrono::duration_cast<Support::Duration>(wait);
}

// A connected socket to the service at `path`, or -1 when nothing answers there.
inline int connectTo(const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace ServiceSocket
