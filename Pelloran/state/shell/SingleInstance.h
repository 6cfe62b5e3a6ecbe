#pragma once

#include "Pelloran/state/shell/LaunchFacts.h"
#include "Platform/ipc/FileDescriptor.h"
#include "Support/Clock.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Pelloran {

// One copy of the application runs per user. The copy that holds an advisory
// lock on "pelloran-instance.lock" in the private runtime folder is the one;
// a later copy finds the lock held, hands its links over (InstanceChannel)
// and ends. The kernel drops the lock when its holder ends, crashed or not,
// so a lock file left by a dead copy holds nothing and the next copy simply
// takes it.
//
// Every copy of one user shares the runtime folder, so the lock alone decides
// which copy runs; no list of running programs is consulted.
//
// The file holds its holder's process id for people to read; the program
// never acts on it (no signal is sent to a number read from a file).
class SingleInstance {
public:
    static constexpr const char* lockName = "pelloran-instance.lock";
    // How long a copy started by a relaunch waits for the quitting copy to let go.
    static constexpr std::chrono::seconds relaunchWait{20};

    // <runtime folder>/pelloran-instance.lock
    static std::filesystem::path lockPath();

    // The lock this process holds; closing the descriptor lets it go.
    class Lock {
    public:
        explicit Lock(Platform::FileDescriptor fd) : fd_(std::move(fd)) {}
        int descriptor() const { return fd_.get(); }

    private:
        Platform::FileDescriptor fd_;
    };

    struct Attempt {
        enum class Kind {
            acquired,    // the lock is ours
            heldBy,      // another process holds it
            unavailable, // the file cannot be opened or locked; `problem` says why
        };
        Kind kind = Kind::unavailable;
        std::unique_ptr<Lock> lock;           // acquired
        std::optional<pid_t> recordedHolder;  // heldBy: the id in the file, for the log only
        std::string problem;                  // unavailable
    };

    // One non-blocking attempt. The folder is made private first; the file is
    // opened without following a link and must be this user's regular file.
    // Only "already locked" means held; every other failure is `unavailable`.
    static Attempt tryLock(const std::filesystem::path& path);

    // The id in a lock file's text (surrounding white space allowed), or nothing.
    static std::optional<pid_t> recordedProcessId(std::string_view text);

    SingleInstance(LaunchFacts facts, std::filesystem::path path, Support::Clock& clock);

    // True when this launch must give way to a copy that already runs;
    // decided at the first call. Render runs and runs under tests neither
    // take nor look at the lock. A lock that cannot be used at all is logged
    // as an error and the launch goes on as the only copy. A copy started by
    // a relaunch waits up to `relaunchWait` for the lock.
    bool anotherInstance();

    bool holdsLock() const { return lock_ != nullptr; }
    // Lets the lock go (the process keeps running).
    void release() { lock_.reset(); }
    // Why the lock could not be used, when it could not.
    const std::string& problem() const { return problem_; }

private:
    LaunchFacts facts_;
    std::filesystem::path path_;
    Support::Clock& clock_;
    std::optional<bool> decision_;
    std::unique_ptr<Lock> lock_;
    std::string problem_;
};

} // namespace Pelloran
