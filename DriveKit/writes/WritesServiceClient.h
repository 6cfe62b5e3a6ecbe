#pragma once

#include "DriveKit/writes/ProcessWrites.h"
#include "DriveKit/writes/WritesServiceChannel.h"
#include "Support/Result.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace DriveKit {

// A client of the writes service: connects to its socket, starts the service
// executable when nothing answers, makes the snapshot call and waits for the
// reply at most `timeout` in all. A service that cannot be started (its
// program cannot be run, or it ends before it listens) is reported at once,
// not after the whole wait. It keeps one connection and makes a new one
// when the service dropped it. It talks only to a service of its own user.
// Calls are serialised by a lock.
class WritesServiceClient {
public:
    struct Options {
        std::filesystem::path socketPath; // WritesServiceChannel::socketPath of the machine shown
        // Started (detached, with "--socket <path>") when the socket does not answer; nothing: never started.
        std::optional<std::filesystem::path> serviceExecutable;
        std::chrono::milliseconds timeout{5000};
    };

    struct Failure {
        enum class Reason {
            unavailable, // nothing answers at the socket and the service could not be started
            refused,     // the service answered with an error
            notOurs,     // the socket belongs to another user's process
            timedOut,    // no reply in time
            broken,      // the connection failed
        };
        Reason reason = Reason::unavailable;
        std::string description;
    };

    explicit WritesServiceClient(Options options);
    ~WritesServiceClient();
    WritesServiceClient(const WritesServiceClient&) = delete;
    WritesServiceClient& operator=(const WritesServiceClient&) = delete;

    // The reply data of one snapshot call, unchanged (zero bytes when the
    // service could not encode its list).
    Support::Result<std::string, Failure> snapshotData();
    // The decoded list; nothing when no snapshot is available this time (no
    // answer, an error, or a reply that does not decode).
    std::optional<std::vector<ProcessWrites>> snapshot();

    // The process of the service that answered last, from the socket's peer credentials.
    std::optional<pid_t> servicePid() const;

private:
    // A service just started: its process, watched through a pidfd where the system offers one.
    struct Started {
        std::optional<pid_t> pid;
        int watch = -1;     // pidfd of the service, or -1
        bool ended = false; // the service is known to have ended
    };

    Support::Result<void, Failure> connectLocked(Support::Duration deadline);
    // Starts the service detached; fails at once when its program cannot be run.
    Support::Result<Started, Failure> startServiceLocked(Support::Duration deadline) const;
    // Connects to a service just started, until the deadline or until it ends without listening.
    Support::Result<void, Failure> awaitServiceLocked(Started started, Support::Duration deadline);
    void dropConnectionLocked();

    Options options_;
    mutable std::mutex mutex_;
    int fd_ = -1;
    std::optional<pid_t> servicePid_;
};

} // namespace DriveKit
