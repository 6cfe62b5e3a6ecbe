#include "DriveKit/writes/WritesServiceClient.h"

#include "DriveKit/writes/WritesServiceReply.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace DriveKit {

namespace {

using Reason = WritesServiceClient::Failure::Reason;
using Channel = WritesServiceChannel::Failure::Reason;

WritesServiceClient::Failure failed(Reason reason, std::string description)
{
    return WritesServiceClient::Failure{reason, std::move(description)};
}

WritesServiceClient::Failure fromChannel(const WritesServiceChannel::Failure& failure)
{
    switch (failure.reason) {
    case Channel::timedOut: return failed(Reason::timedOut, failure.description);
    case Channel::closed:
    case Channel::broken:
    case Channel::malformed: return failed(Reason::broken, failure.description);
    }
    return failed(Reason::broken, failure.description);
}

Support::Duration now() { return Support::SystemClock::shared().uptime(); }

} // namespace

WritesServiceClient::WritesServiceClient(Options options) : options_(std::move(options)) {}

WritesServiceClient::~WritesServiceClient()
{
    std::lock_guard lock(mutex_);
    dropConnectionLocked();
}

std::optional<pid_t> WritesServiceClient::servicePid() const
{
    std::lock_guard lock(mutex_);
    return servicePid_;
}

void WritesServiceClient::dropConnectionLocked()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Support::Result<void, WritesServiceClient::Failure> WritesServiceClient::connectLocked(Support::Duration deadline)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = options_.socketPath.string();
    if (path.size() >= sizeof(address.sun_path)) {
        return Support::failure(failed(Reason::unavailable, "the socket path is too long: " + path));
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Support::failure(failed(Reason::unavailable, std::strerror(errno)));
    // A full backlog makes connect wait; not beyond the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now());
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(std::max<std::int64_t>(0, left.count()) / 1'000'000);
    limit.tv_usec = static_cast<suseconds_t>(std::max<std::int64_t>(0, left.count()) % 1'000'000);
    if (limit.tv_sec == 0 && limit.tv_usec == 0) limit.tv_usec = 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EAGAIN || error == EINPROGRESS) return Support::failure(failed(Reason::timedOut, "the service is busy"));
        return Support::failure(failed(Reason::unavailable, std::strerror(error)));
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return Support::failure(failed(Reason::notOurs, "the writes service socket belongs to another user"));
    }
    fd_ = fd;
    servicePid_ = peer.pid;
    return {};
}

Support::Result<void, WritesServiceClient::Failure> WritesServiceClient::startServiceLocked() const
{
    // Everything the children need is made before fork: after it only
    // async-signal-safe calls run.
    const std::string executable = options_.serviceExecutable->string();
    const std::string socket = options_.socketPath.string();
    const char* arguments[] = {executable.c_str(), "--socket", socket.c_str(), nullptr};
    const pid_t child = ::fork();
    if (child < 0) return Support::failure(failed(Reason::unavailable, std::strerror(errno)));
    if (child == 0) {
        // The service runs detached in a session of its own; the intermediate
        // child exits at once so that init, not this process, reaps it.
        ::setsid();
        const pid_t service = ::fork();
        if (service == 0) {
            // Signals the caller blocks are not the service's business.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, STDIN_FILENO);
                ::dup2(null, STDOUT_FILENO);
            }
            ::close_range(3, ~0U, 0);
            ::execv(arguments[0], const_cast<char* const*>(arguments));
            ::_exit(127);
        }
        ::_exit(service < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return Support::failure(failed(Reason::unavailable, "cannot start the writes service"));
    }
    return {};
}

Support::Result<std::string, WritesServiceClient::Failure> WritesServiceClient::snapshotData()
{
    std::lock_guard lock(mutex_);
    const Support::Duration deadline = now() + std::chrono::duration_cast<Support::Duration>(options_.timeout);
    const std::string call = WritesServiceChannel::encode(WritesServiceChannel::Kind::call, WritesServiceChannel::snapshotCall);

    // A kept connection may have been dropped by the service meanwhile: one more try on a fresh one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool reused = fd_ >= 0;
        if (!reused) {
            auto connected = connectLocked(deadline);
            if (!connected.ok() && connected.error().reason == Reason::unavailable && options_.serviceExecutable) {
                auto started = startServiceLocked();
                if (!started.ok()) return Support::failure(started.error());
                // Wait for the new service to listen.
                do {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    connected = connectLocked(deadline);
                } while (!connected.ok() && connected.error().reason == Reason::unavailable && now() < deadline);
            }
            if (!connected.ok()) return Support::failure(connected.error());
        }
        auto sent = WritesServiceChannel::send(fd_, call, deadline);
        auto frame = sent.ok() ? WritesServiceChannel::receive(fd_, WritesServiceChannel::Receiver::client, deadline)
                               : Support::Result<WritesServiceChannel::Frame, WritesServiceChannel::Failure>(
                                     Support::failure(sent.error()));
        if (!frame.ok()) {
            dropConnectionLocked();
            const auto reason = frame.error().reason;
            if (reused && (reason == Channel::closed || reason == Channel::broken)) continue;
            return Support::failure(fromChannel(frame.error()));
        }
        if (frame->kind == WritesServiceChannel::Kind::error) {
            dropConnectionLocked();
            return Support::failure(failed(Reason::refused, frame->payload));
        }
        return std::move(frame->payload);
    }
    return Support::failure(failed(Reason::broken, "the service closed the connection"));
}

std::optional<std::vector<ProcessWrites>> WritesServiceClient::snapshot()
{
    auto data = snapshotData();
    if (!data.ok()) return std::nullopt;
    auto processes = WritesServiceReply::decode(data.value());
    if (!processes.ok()) return std::nullopt;
    return std::move(processes).value();
}

} // namespace DriveKit
