#include "Pelloran/state/shell/DetachedProgram.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Pelloran {

namespace {

// Moves a descriptor above the standard streams. A caller started with one
// of them closed (`<&-`) hands its number to the next descriptor opened
// here: /dev/null made stream 0 already stays close-on-exec through
// dup2(0, 0), and a report pipe on 1 or 2 is overwritten when the streams
// are set, so an exec failure would read as a start.
int aboveStandardStreams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int failure = errno;
    ::close(fd);
    errno = failure;
    return moved;
}

} // namespace

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) environment.emplace_back(*entry);
    return environment;
}

Support::Result<void, std::string> startDetached(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments,
                                                 const std::vector<std::string>& environment, StartedStreams streams)
{
    // Everything the children use is made before forking: after fork only
    // async-signal-safe calls are allowed in a process with threads.
    std::vector<std::string> environmentCopy = environment;
    std::vector<char*> envp;
    for (auto& entry : environmentCopy) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string programCopy = program.string();
    std::vector<std::string> argumentCopy = arguments;
    std::vector<char*> argv{programCopy.data()};
    for (auto& argument : argumentCopy) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int nullDevice = -1;
    if (streams == StartedStreams::nullDevice) {
        nullDevice = aboveStandardStreams(::open("/dev/null", O_RDWR | O_CLOEXEC));
        if (nullDevice < 0) return Support::failure(std::string("cannot open /dev/null: ") + std::strerror(errno));
    }
    const auto closeNullDevice = [&nullDevice] {
        if (nullDevice >= 0) ::close(nullDevice);
    };
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int failure = errno;
        closeNullDevice();
        return Support::failure(std::string("cannot make a pipe: ") + std::strerror(failure));
    }
    report[0] = aboveStandardStreams(report[0]);
    report[1] = aboveStandardStreams(report[1]);
    if (report[0] < 0 || report[1] < 0) {
        const int failure = errno;
        if (report[0] >= 0) ::close(report[0]);
        if (report[1] >= 0) ::close(report[1]);
        closeNullDevice();
        return Support::failure(std::string("cannot make a pipe: ") + std::strerror(failure));
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int failure = errno;
        ::close(report[0]);
        ::close(report[1]);
        closeNullDevice();
        return Support::failure(std::string("cannot start a process: ") + std::strerror(failure));
    }
    if (child == 0) {
        // The intermediate child starts the program in a session of its own
        // and ends at once, so the program is nobody's child to wait for.
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (nullDevice >= 0) {
                for (int stream = 0; stream <= 2; ++stream) {
                    if (::dup2(nullDevice, stream) < 0) {
                        const int failure = errno;
                        (void)!::write(report[1], &failure, sizeof failure);
                        ::_exit(127);
                    }
                }
            }
            // Whatever else this process holds open (a caller's pipe on
            // descriptor 3, say) closes at exec; the report pipe does anyway.
            (void)::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
            ::execve(argv[0], argv.data(), envp.data());
            const int failure = errno;
            (void)!::write(report[1], &failure, sizeof failure);
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int failure = errno;
            (void)!::write(report[1], &failure, sizeof failure);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    closeNullDevice();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        return Support::failure("cannot start " + programCopy + ": " + std::strerror(failure));
    }
    return {};
}

} // namespace Pelloran
