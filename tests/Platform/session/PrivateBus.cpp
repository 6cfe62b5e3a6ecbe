#include "Platform/session/PrivateBus.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

PrivateBus::PrivateBus()
{
    const auto socket = folder_ / "bus";
    const auto config = folder_ / "bus.conf";
    TestSupport::writeFile(config, R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" + socket.string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    // The daemon prints its address only once it listens. Its socket file
    // appears earlier (at bind), and a client connecting in between is refused.
    int addressPipe[2];
    if (::pipe2(addressPipe, O_CLOEXEC) != 0) return;
    const std::string configArgument = "--config-file=" + config.string();
    daemon_ = ::fork();
    if (daemon_ == 0) {
        // The daemon's notes (it cannot raise its file limit, say) are no test output.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
        ::dup2(addressPipe[1], STDOUT_FILENO); // dup2 clears close-on-exec on the copy
        const char* argv[] = {"dbus-daemon", configArgument.c_str(), "--nofork", "--nopidfile", "--print-address=1", nullptr};
        ::execvp(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(addressPipe[1]);
    std::string printed;
    // Twenty seconds: a loaded machine can take seconds to start a daemon.
    pollfd waiting{addressPipe[0], POLLIN, 0};
    while (daemon_ > 0 && printed.find('\n') == std::string::npos && ::poll(&waiting, 1, 20'000) > 0) {
        char chunk[256];
        const ssize_t got = ::read(addressPipe[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        printed.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(addressPipe[0]);
    if (printed.find('\n') != std::string::npos) {
        address_ = "unix:path=" + socket.string();
        return;
    }
    if (daemon_ > 0) {
        ::kill(daemon_, SIGTERM);
        int status = 0;
        ::waitpid(daemon_, &status, 0);
        daemon_ = -1;
    }
}

PrivateBus::~PrivateBus()
{
    if (daemon_ <= 0) return;
    ::kill(daemon_, SIGTERM);
    int status = 0;
    ::waitpid(daemon_, &status, 0);
}
