#pragma once

#include "Support/Logger.h"
#include "Support/Result.h"
#include "WritesService/Service.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace WritesService {

// The service's socket and its connections. Only processes of the service's
// own user are served: any other peer (told by the socket's peer
// credentials) gets an error frame and is disconnected. Each connection gets
// its own Service and thread, up to `maxConnections` at once; a connection
// silent for `silentPeriods` of the client's sampling periods is closed. With
// no connection for `idleTimeout` the listener stops, so a service started on
// demand does not stay for ever.
class Listener {
public:
    // A kept connection may stay silent for three sampling periods: the
    // application's next call comes one period after the last, a little late
    // when it is busy, so a limit of one period would close the connection
    // just before nearly every call and make the client connect afresh each
    // time. A connection that misses two calls in a row is gone for good.
    static constexpr int silentPeriods = 3;

    struct Options {
        std::filesystem::path socketPath;
        std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
        // How often the application asks for a snapshot over its kept connection.
        std::chrono::milliseconds clientSamplingPeriod{std::chrono::seconds(30)};
        std::size_t maxConnections = 16;

        // How long a connection may stay silent before it is closed.
        std::chrono::milliseconds connectionTimeout() const { return silentPeriods * clientSamplingPeriod; }
    };

    enum class OpenProblem { alreadyRunning, failed };
    struct OpenFailure {
        OpenProblem problem = OpenProblem::failed;
        std::string description;
    };

    // Takes the service's lock beside the socket (another running service
    // holds it: `alreadyRunning`), makes the folder private (0700), replaces a
    // stale socket of this user and listens on a new one (0600).
    static Support::Result<std::unique_ptr<Listener>, OpenFailure> open(Options options, Service::Read read,
                                                                         const Support::Logger& log);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Serves until idle or asked to stop (`stop`, or SIGTERM/SIGINT when
    // `handleSignals` was called); then removes the socket.
    void run();
    void stop() { stopping_ = true; }
    // Routes SIGTERM and SIGINT to stop the listener; call once, before `run`, from the main thread.
    static void handleSignals();

private:
    Listener(Options options, Service::Read read, const Support::Logger& log, int lockFd, int listenFd);
    void serve(int fd);
    bool isOwnUser(int fd);
    // Joins and closes the connections whose peers are gone; returns whether any were.
    bool reapFinished();
    // At the limit, waits up to `wait` for a connection that is ending to finish.
    void waitForRoom(std::chrono::milliseconds wait);

    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    Options options_;
    Service::Read read_;
    const Support::Logger& log_;
    int lockFd_;
    int listenFd_;
    std::atomic<bool> stopping_{false};
    std::list<Connection> connections_;
    std::mutex finishedMutex_;
    std::condition_variable finishedSignal_;
};

} // namespace WritesService
