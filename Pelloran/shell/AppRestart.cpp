/*
 * Replaces the running program with a new copy of itself: the copy is started first, and this one
 * terminates only once the copy is known to have been executed. The copy is started through two
 * forks, and a pipe carries an errno back if a step fails. Under tests no copy is started.
 */
#include "Pelloran/shell/AppRestart.h"

#include "Pelloran/shell/LaunchFacts.h"
#include "Platform/Machine.h"
#include "Support/Logger.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Pelloran {

namespace {

const Support::Logger& restartLog()
{
    static const Support::Logger logger{"restart"};
    return logger;
}

} // namespace

AppRestart::AppRestart(Launch launch, std::function<void()> terminate)
    : launch_(std::move(launch)), terminate_(std::move(terminate))
{
}

// On failure nothing changes and the program runs on. Without a launch function the call does
// nothing.
void AppRestart::relaunch()
{
    if (!launch_) return;
    const auto launched = launch_();
    if (!launched.ok()) {
        restartLog().error("cannot start a new copy, this one keeps running: {}", launched.error());
        return;
    }
    // Set before terminate_ runs, so whatever that sets off already finds the flag true.
    isRestarting_ = true;
    if (terminate_) terminate_();
}

Support::Result<void, std::string> AppRestart::launchNewCopy()
{
    if (Platform::underTests()) return Support::failure(std::string("no new copy is started while tests run"));
    std::error_code error;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || program.empty()) return Support::failure("cannot find this program: " + error.message());

    // Everything the children use is made before forking: after fork only
    // async-signal-safe calls are allowed in a process with threads.
    std::vector<std::string> environment;
    const std::string mark = std::string(LaunchFacts::relaunchVariable) + "=";
    for (char** entry = environ; entry && *entry; ++entry) {
        // The mark ends in "=", so only the variable of exactly that name is left out. The fresh
        // entry added below is then the only one, even when this copy was itself started by a
        // relaunch.
        if (std::strncmp(*entry, mark.c_str(), mark.size()) != 0) environment.emplace_back(*entry);
    }
    environment.push_back(mark + "1");
    std::vector<char*> envp;
    // The pointers lead into the strings of `environment`, which must not change from here on.
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string programCopy = program;
    char* argv[] = {programCopy.data(), nullptr};

    // Close-on-exec is what signals success: a successful execve closes the write end, and the
    // parent reads end of file. A failure arrives as one int holding errno.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return Support::failure(std::string("cannot make a pipe: ") + std::strerror(errno));
    const pid_t child = ::fork();
    if (child < 0) {
        // Saved first, because close may overwrite errno.
        const int failure = errno;
        ::close(report[0]);
        ::close(report[1]);
        return Support::failure(std::string("cannot start a process: ") + std::strerror(failure));
    }
    if (child == 0) {
        // The intermediate child starts the new copy in a session of its own
        // and ends at once, so the new copy is nobody's child to wait for.
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            // The signal mask survives execve, so signals blocked in the forking thread would stay
            // blocked in the new copy.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(argv[0], argv, envp.data());
            const int failure = errno;
            (void)!::write(report[1], &failure, sizeof failure);
            ::_exit(127);
        }
        // The second fork failed, and the parent learns of it through the same pipe.
        if (grandchild < 0) {
            const int failure = errno;
            (void)!::write(report[1], &failure, sizeof failure);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    // Reaps the intermediate child, which would otherwise stay a zombie. The parent has closed its
    // own write end by now; while that was open, the read below could never reach end of file.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // A whole int means a failure was reported; 0 bytes mean the program was executed.
    if (got == static_cast<ssize_t>(sizeof failure)) {
        return Support::failure("cannot start " + program + ": " + std::strerror(failure));
    }
    return {};
}

} // namespace Pelloran
