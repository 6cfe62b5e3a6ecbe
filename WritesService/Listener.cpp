/*
 * Runs a Unix-socket server that one process at a time can hold for a socket path, guarded by a
 * file lock. `open` takes the lock, clears a leftover socket and listens; `run` then accepts on
 * the calling thread and gives each admitted connection a thread in `serve`. Only the accepting
 * thread and the destructor add or remove entries of `connections_`; a serving thread touches just
 * its own entry and reports its end through `finished`, after which `reapFinished` joins it. The
 * lock is kept until the destructor, so it outlasts the unlinking of the socket at the end of
 * `run`.
 */
#include "WritesService/Listener.h"

#include "DriveKit/writes/WritesServiceChannel.h"
#include "Platform/Paths.h"
#include "Platform/ipc/LocalSocket.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace WritesService {

namespace Channel = DriveKit::WritesServiceChannel;

namespace {

// A signal handler may portably write little more than this type. It is never reset, so one signal
// stops every later `run` in the process too.
volatile std::sig_atomic_t signalled = 0;

void onSignal(int) { signalled = 1; }

Support::Duration uptime() { return Support::SystemClock::shared().uptime(); }

Support::Unexpected<Listener::OpenFailure> openFailure(std::string description)
{
    return Support::failure(Listener::OpenFailure{Listener::OpenProblem::failed, std::move(description)});
}

// Reads `errno`, so it must run before a `close` or any other call that may overwrite it; hence
// the texts that `open` stores before closing.
std::string errnoText(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

// Answers a peer that will not be served with a short error, without waiting long on it.
void refuse(int fd, std::string_view why)
{
    (void)Channel::send(fd, Channel::encode(Channel::Kind::error, why), uptime() + std::chrono::seconds(1));
}

// Ends a connection the service refuses gracefully: says it will send no more,
// and reads away what the peer already sent (for at most `wait` and 64 KiB),
// so that the peer reads the error and then a clean end instead of a reset.
void endConnection(int fd, std::chrono::milliseconds wait)
{
    ::shutdown(fd, SHUT_WR);
    const auto deadline = uptime() + std::chrono::duration_cast<Support::Duration>(wait);
    char buffer[4096];
    std::size_t drained = 0;
    while (drained < 64 * 1024) {
        // Rounding up keeps a last fraction of a millisecond from ending the wait early. The clamp
        // matters because a negative timeout makes `poll` wait without limit; with 0 it takes only
        // what has already arrived.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - uptime()).count();
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, left > 0 ? static_cast<int>(left) : 0) <= 0) return;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0) return;
        drained += static_cast<std::size_t>(got);
    }
}

} // namespace

void Listener::handleSignals()
{
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    // Blocked everywhere but in the listener's wait, so that threads made later never take them.
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Writing to a peer that hung up then fails with an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
}

Support::Result<std::unique_ptr<Listener>, Listener::OpenFailure> Listener::open(Options options, Service::Read read,
                                                                                   const Support::Logger& log)
{
    const std::filesystem::path folder = options.socketPath.parent_path();
    const std::string path = options.socketPath.string();
    // `sun_path` holds 108 bytes on Linux and one is kept for the terminating zero, so 107 is the
    // longest path accepted.
    if (path.empty() || path.size() >= sizeof(sockaddr_un{}.sun_path)) return openFailure("unusable socket path: " + path);

    if (auto privateFolder = Platform::Paths::ensurePrivateFolder(folder); !privateFolder.ok()) {
        return openFailure(privateFolder.error());
    }
    const std::string lockPath = Channel::lockPath(options.socketPath).string();
    // The lock belongs to this open descriptor and goes when it is closed, also if the process
    // dies. The file itself stays: were it deleted, a second service could lock a new file of the
    // same name while the first still held the old one.
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd < 0) return openFailure(errnoText("cannot open " + lockPath));
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        // Taken before anything else can change `errno`: EWOULDBLOCK means another holder, which
        // the caller treats differently from a real failure.
        const bool held = errno == EWOULDBLOCK;
        const std::string text = errnoText("cannot lock " + lockPath);
        ::close(lockFd);
        if (held) return Support::failure(OpenFailure{OpenProblem::alreadyRunning, "another writes service is running"});
        return openFailure(text);
    }
    // From here to the constructor, each failure return passes through this, or the lock would
    // stay held by a listener that was never made.
    auto closeLock = [lockFd](Support::Unexpected<OpenFailure> failure) {
        ::close(lockFd);
        return failure;
    };

    // Holding the lock, a socket left at the path is a dead service's: replace
    // it, but never remove anything else.
    struct stat existing {};
    // `lstat` does not follow links, so a symbolic link at the path counts as something else and
    // is left alone.
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode) || existing.st_uid != ::geteuid()) {
            return closeLock(openFailure("something other than this user's socket is at " + path));
        }
        if (::unlink(path.c_str()) != 0) return closeLock(openFailure(errnoText("cannot remove the old socket " + path)));
    }
    const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) return closeLock(openFailure(errnoText("cannot make a socket")));
    // The folder is private: the socket's mode is set right after the bind.
    if (auto bound = Platform::LocalSocket::bindOwnerOnly(listenFd, options.socketPath); !bound.ok()) {
        ::close(listenFd);
        return closeLock(openFailure(bound.error()));
    }
    if (::listen(listenFd, 16) != 0) {
        const std::string text = errnoText("cannot listen on " + path);
        ::close(listenFd);
        return closeLock(openFailure(text));
    }
    // The constructor is private, out of reach of `std::make_unique`. From here the listener owns
    // both descriptors, while the logger is only referenced and must outlive it.
    return std::unique_ptr<Listener>(new Listener(std::move(options), std::move(read), log, lockFd, listenFd));
}

Listener::Listener(Options options, Service::Read read, const Support::Logger& log, int lockFd, int listenFd)
    : options_(std::move(options)), read_(std::move(read)), log_(log), lockFd_(lockFd), listenFd_(listenFd)
{
}

// Finds connections only if `run` did not get to its own clean-up. The shutdown wakes a thread
// blocked on the socket; closing waits for the join, since a closed number could be reused while
// the thread still used it.
Listener::~Listener()
{
    for (auto& connection : connections_) {
        if (connection.thread.joinable()) {
            ::shutdown(connection.fd, SHUT_RDWR);
            connection.thread.join();
        }
        ::close(connection.fd);
    }
    ::close(listenFd_);
    ::close(lockFd_);
}

bool Listener::isOwnUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    if (peer.uid == ::geteuid()) return true;
    log_.notice("refused a connection from uid {} (pid {})", peer.uid, peer.pid);
    return false;
}

void Listener::serve(int fd)
{
    Service service(read_, log_);
    while (!stopping_) {
        // Set afresh for each request, so it limits silence and not the connection's age: 3 × 30 s
        // = 90 s with the default options.
        const auto deadline = uptime() + std::chrono::duration_cast<Support::Duration>(options_.connectionTimeout());
        auto frame = Channel::receive(fd, Channel::Receiver::service, deadline);
        if (!frame.ok()) {
            if (frame.error().reason == Channel::Failure::Reason::malformed) {
                log_.notice("refused a malformed request: {}", frame.error().description);
                refuse(fd, "malformed request: " + frame.error().description);
                endConnection(fd, std::chrono::milliseconds(200));
            }
            return; // closed, silent too long, or unreadable: the connection ends
        }
        if (frame->payload != Channel::snapshotCall) {
            log_.notice("refused an unknown call of {} bytes", frame->payload.size());
            refuse(fd, "unknown call");
            continue;
        }
        // Stays false when the send fails or times out, which ends the connection. An empty reply,
        // sent when encoding failed, still counts as sent and keeps it open.
        bool sent = false;
        service.snapshotWithReply([&](const std::string& data) {
            sent = Channel::send(fd, Channel::encode(Channel::Kind::reply, data),
                                 uptime() + std::chrono::duration_cast<Support::Duration>(options_.connectionTimeout()))
                       .ok();
        });
        if (!sent) return;
    }
}

bool Listener::reapFinished()
{
    bool reaped = false;
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (!it->finished) {
            ++it;
            continue;
        }
        // The flag is set in the thread's last steps, so this join is short. It must come before
        // the erase: the thread refers to this entry, and destroying a joinable `std::thread`
        // terminates the process.
        it->thread.join();
        ::close(it->fd);
        it = connections_.erase(it);
        reaped = true;
    }
    return reaped;
}

void Listener::waitForRoom(std::chrono::milliseconds wait)
{
    {
        std::unique_lock lock(finishedMutex_);
        // The condition is tested before sleeping, so an already finished connection returns at
        // once. A timeout is not reported; the caller checks the count again.
        finishedSignal_.wait_for(lock, wait, [this] {
            for (const auto& connection : connections_) {
                if (connection.finished) return true;
            }
            return false;
        });
    }
    reapFinished();
}

void Listener::run()
{
    // This thread's own mask less the two signals, used only inside `ppoll`. A signal that comes
    // after the loop has tested `signalled` stays pending until `ppoll` lets it in and is
    // interrupted, so it is not missed for a whole wait.
    sigset_t waitMask;
    pthread_sigmask(SIG_SETMASK, nullptr, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);
    const auto idle = std::chrono::duration_cast<Support::Duration>(options_.idleTimeout);
    auto lastActivity = uptime();

    while (!stopping_ && !signalled) {
        // The idle time thus starts when the last connection is reaped, not when it was accepted.
        if (reapFinished()) lastActivity = uptime();
        Support::Duration wait = std::chrono::milliseconds(500); // how often the stop flag is looked at
        if (connections_.empty()) {
            const auto quiet = uptime() - lastActivity;
            if (quiet >= idle) break;
            // Shortens the last wait to end on time: with 60 s allowed and 59.8 s quiet, it waits
            // 200 ms, not 500.
            wait = std::min(wait, idle - quiet);
        }
        const auto waitNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        const timespec timeout{static_cast<time_t>(waitNanoseconds / 1'000'000'000),
                               static_cast<long>(waitNanoseconds % 1'000'000'000)};
        pollfd entry{listenFd_, POLLIN, 0};
        // Covers both a timeout and an interruption by a signal; going round again tests the stop
        // flags and the idle time.
        if (::ppoll(&entry, 1, &timeout, &waitMask) <= 0) continue;

        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        lastActivity = uptime();
        if (!isOwnUser(fd)) {
            refuse(fd, "not allowed: the service answers only its own user");
            endConnection(fd, std::chrono::milliseconds(0)); // the accepting thread does not wait on strangers
            ::close(fd);
            continue;
        }
        // Peers that hung up just before this one came may still be ending:
        // give them a moment rather than turning a good client away.
        reapFinished();
        if (connections_.size() >= options_.maxConnections) waitForRoom(std::chrono::seconds(1));
        if (connections_.size() >= options_.maxConnections) {
            log_.notice("refused a connection: {} are open", connections_.size());
            refuse(fd, "busy: too many connections");
            endConnection(fd, std::chrono::milliseconds(0));
            ::close(fd);
            continue;
        }
        // A `std::list` keeps its elements in place, so the thread's reference stays valid while
        // others are added or erased. The descriptor is stored before the thread starts, because
        // `serve` reads it at once.
        auto& connection = connections_.emplace_back();
        connection.fd = fd;
        connection.thread = std::thread([this, &connection] {
            serve(connection.fd);
            {
                // Set under the mutex so that the change cannot fall between the test and the
                // sleep in `waitForRoom`, which would then miss the notification.
                const std::lock_guard lock(finishedMutex_);
                connection.finished = true;
            }
            finishedSignal_.notify_all();
        });
    }

    // Needed when idleness or a signal ended the loop, so that serving threads stop after their
    // current call. All sockets are shut down before the first join, letting the threads wind down
    // together and not one after another.
    stopping_ = true;
    for (auto& connection : connections_) ::shutdown(connection.fd, SHUT_RDWR);
    for (auto& connection : connections_) {
        connection.thread.join();
        ::close(connection.fd);
    }
    connections_.clear();
    // Still holding the lock: the socket at the path is this service's own.
    ::unlink(options_.socketPath.c_str());
}

} // namespace WritesService
