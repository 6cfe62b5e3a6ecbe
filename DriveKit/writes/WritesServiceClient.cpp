#include "DriveKit/writes/WritesServiceClient.h"

#include "DriveKit/writes/WritesServiceReply.h"
#include "Support/Logger.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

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

namespace {

// What the two children of a start tell the client through a pipe that
// closes when the service's program starts (it is close-on-exec).
struct StartNote {
    enum Kind : char { servicePid = 'P', forkFailed = 'F', execFailed = 'E' };
    char kind = servicePid;
    std::int32_t value = 0; // the service's pid, or the errno of the failed call
};
constexpr std::size_t startNoteBytes = 1 + sizeof(std::int32_t);

// Async-signal-safe: one write of a whole note, which a pipe takes in one piece.
void tellStarter(int fd, StartNote::Kind kind, std::int32_t value)
{
    char bytes[startNoteBytes];
    bytes[0] = kind;
    std::memcpy(bytes + 1, &value, sizeof value);
    while (::write(fd, bytes, sizeof bytes) < 0 && errno == EINTR) {
    }
}

// Every note until the pipe closes or the deadline passes; nothing when it did not close in time.
std::optional<std::vector<StartNote>> readStartNotes(int fd, Support::Duration deadline)
{
    std::string bytes;
    char buffer[64];
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now()).count();
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    std::vector<StartNote> notes;
    for (std::size_t at = 0; at + startNoteBytes <= bytes.size(); at += startNoteBytes) {
        StartNote note;
        note.kind = bytes[at];
        std::memcpy(&note.value, bytes.data() + at + 1, sizeof note.value);
        notes.push_back(note);
    }
    return notes;
}

} // namespace

Support::Result<WritesServiceClient::Started, WritesServiceClient::Failure>
WritesServiceClient::startServiceLocked(Support::Duration deadline) const
{
    // Everything the children need is made before fork: after it only
    // async-signal-safe calls run.
    const std::string executable = options_.serviceExecutable->string();
    const std::string socket = options_.socketPath.string();
    const char* arguments[] = {executable.c_str(), "--socket", socket.c_str(), nullptr};
    // The service outlives this process: it keeps this process's stderr only
    // where its lines are read as they come (a terminal, the journal), never
    // a pipe or a file a caller waits to see closed.
    const bool keepErrors = ::isatty(STDERR_FILENO) == 1 || Support::Log::stderrIsJournal();
    int notes[2];
    if (::pipe2(notes, O_CLOEXEC) != 0) return Support::failure(failed(Reason::unavailable, std::strerror(errno)));
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(notes[0]);
        ::close(notes[1]);
        return Support::failure(failed(Reason::unavailable, std::strerror(error)));
    }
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
            // The note pipe moves out of the way of the standard descriptors; it
            // is the one descriptor kept, and a successful exec closes it.
            const int note = ::fcntl(notes[1], F_DUPFD_CLOEXEC, 10);
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, STDIN_FILENO);
                ::dup2(null, STDOUT_FILENO);
                if (!keepErrors) ::dup2(null, STDERR_FILENO);
            }
            if (note >= 10) {
                ::close_range(3, static_cast<unsigned>(note) - 1, 0);
                ::close_range(static_cast<unsigned>(note) + 1, ~0U, 0);
            } else {
                ::close_range(3, ~0U, 0);
            }
            ::execv(arguments[0], const_cast<char* const*>(arguments));
            tellStarter(note, StartNote::execFailed, errno);
            ::_exit(127);
        }
        if (service < 0) tellStarter(notes[1], StartNote::forkFailed, errno);
        else tellStarter(notes[1], StartNote::servicePid, service);
        ::_exit(service < 0 ? 1 : 0);
    }
    ::close(notes[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const auto told = readStartNotes(notes[0], deadline);
    ::close(notes[0]);

    Started started;
    if (told) {
        for (const auto& note : *told) {
            if (note.kind == StartNote::execFailed) {
                return Support::failure(failed(Reason::unavailable, "cannot start the writes service " + executable +
                                                                        ": " + std::strerror(note.value)));
            }
            if (note.kind == StartNote::forkFailed) {
                return Support::failure(failed(Reason::unavailable, std::string("cannot start the writes service: ") +
                                                                        std::strerror(note.value)));
            }
            if (note.kind == StartNote::servicePid && note.value > 0) started.pid = note.value;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return Support::failure(failed(Reason::unavailable, "cannot start the writes service"));
    }
    // Watched to learn at once when the service ends before it answers. The
    // pid is the service's until init reaps it: a pidfd opened after that
    // finds no process, which the wait treats as an ending too.
    if (started.pid) {
        // Through syscall(2): Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage.
        started.watch = static_cast<int>(::syscall(SYS_pidfd_open, *started.pid, 0));
        if (started.watch < 0 && errno == ESRCH) started.ended = true;
    }
    return started;
}

Support::Result<void, WritesServiceClient::Failure> WritesServiceClient::awaitServiceLocked(Started started,
                                                                                      Support::Duration deadline)
{
    Support::Result<void, Failure> connected = Support::failure(failed(Reason::unavailable, "not yet listening"));
    do {
        // The pause between tries ends early when the service ends.
        if (started.watch >= 0) {
            pollfd entry{started.watch, POLLIN, 0};
            if (::poll(&entry, 1, 10) > 0) started.ended = true;
        } else if (!started.ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One more try after it ended: it may have left because another service already listens.
        connected = connectLocked(deadline);
    } while (!connected.ok() && connected.error().reason == Reason::unavailable && !started.ended && now() < deadline);
    if (started.watch >= 0) ::close(started.watch);
    if (!connected.ok() && connected.error().reason == Reason::unavailable && started.ended) {
        return Support::failure(failed(Reason::unavailable, "the writes service " +
                                                                options_.serviceExecutable->string() +
                                                                " ended before it answered"));
    }
    return connected;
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
                auto started = startServiceLocked(deadline);
                if (!started.ok()) return Support::failure(started.error());
                connected = awaitServiceLocked(std::move(started).value(), deadline);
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
