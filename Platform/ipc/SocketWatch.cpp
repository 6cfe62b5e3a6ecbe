/*
 * Runs one thread that polls the watched descriptor together with an eventfd, which the destructor
 * writes to before joining the thread. The handler runs on that thread, so it must not destroy the
 * watch.
 */
#include "Platform/ipc/SocketWatch.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>

namespace Platform {

SocketWatch::SocketWatch(int fd, std::function<void()> onReadable)
    : fd_(fd), onReadable_(std::move(onReadable)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // Started last, because run() reads the other members.
    thread_ = std::thread([this] { run(); });
}

SocketWatch::~SocketWatch()
{
    const std::uint64_t one = 1;
    if (wake_.isOpen()) (void)!::write(wake_.get(), &one, sizeof one);
    thread_.join();
}

void SocketWatch::run()
{
    if (!wake_.isOpen()) return;
    while (true) {
        pollfd entries[2] = {{wake_.get(), POLLIN, 0}, {fd_, POLLIN, 0}};
        const int ready = ::poll(entries, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Looked at first, so a stop wins over waiting data.
        if (entries[0].revents != 0) return;
        if ((entries[1].revents & (POLLERR | POLLNVAL)) != 0) return;
        if (entries[1].revents != 0) onReadable_();
    }
}

} // namespace Platform
