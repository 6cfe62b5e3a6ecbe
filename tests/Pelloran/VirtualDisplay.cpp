#include "Pelloran/VirtualDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

namespace {

// Whether an X server takes a client on `display` (":N"): a whole handshake,
// retried for a while, since a server that has just named its display may
// refuse a connection before it serves its first.
bool answers(const std::string& display)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (Display* connection = XOpenDisplay(display.c_str())) {
            XCloseDisplay(connection);
            return true;
        }
        usleep(20'000);
    }
    return false;
}

} // namespace

VirtualDisplay::VirtualDisplay(const std::string& screen)
{
    char pattern[] = "/tmp/pelloran-xvfb-XXXXXX";
    const int logFd = mkstemp(pattern);
    if (logFd >= 0) {
        close(logFd);
        logPath_ = pattern;
    }
    for (int attempt = 0; attempt < 3 && name_.empty(); ++attempt) {
        if (!start(screen)) stop();
    }
}

VirtualDisplay::~VirtualDisplay()
{
    stop();
    if (!logPath_.empty()) unlink(logPath_.c_str());
}

std::string VirtualDisplay::log() const
{
    std::ifstream file(logPath_);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool VirtualDisplay::start(const std::string& screen)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return false;
    // Everything the child needs is made before the fork: between fork and
    // exec a child of a threaded process may not allocate.
    const std::string fd = std::to_string(ready[1]);
    const int logFd = logPath_.empty() ? -1 : open(logPath_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
        fcntl(ready[1], F_SETFD, 0); // the server writes its number here
        if (logFd >= 0) {
            dup2(logFd, STDOUT_FILENO);
            dup2(logFd, STDERR_FILENO);
        }
        // -noreset: a server resets when its last client leaves, and a client
        // that comes during the reset is refused (a test's next xdotool, once
        // the watch it ran beside has closed its connection).
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", screen.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (logFd >= 0) close(logFd);
    close(ready[1]);
    if (pid_ < 0) {
        close(ready[0]);
        return false;
    }
    // The server writes its display number once it takes connections.
    std::string number;
    char c = 0;
    for (;;) {
        const ssize_t got = read(ready[0], &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1 || c == '\n') break;
        number += c;
    }
    close(ready[0]);
    if (number.empty() || !answers(":" + number)) return false;
    name_ = ":" + number;
    return true;
}

void VirtualDisplay::stop()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
