// pelloran-smart-helper: carries out the SMART reads and self-test starts of
// one whole disk for a program that may not send raw drive commands itself.
// It is started by that program with a connected socket as its standard input
// and output, takes no arguments and reads no environment, and ends when the
// program closes the socket (or after a quiet minute). The requests and the
// allow-list are in Platform/smart/SMARTHelperProtocol.h; the capabilities it
// holds and when, in SmartHelper/Privileges.h.

#include "SmartHelper/HostDriveAccess.h"
#include "SmartHelper/Privileges.h"
#include "SmartHelper/Session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <string>

namespace {

constexpr auto idleTime = std::chrono::seconds(60);

void say(const char* text, const std::string& detail = {})
{
    std::fprintf(stderr, "pelloran-smart-helper: %s%s%s\n", text, detail.empty() ? "" : ": ", detail.c_str());
}

} // namespace

int main(int argc, char**)
{
    if (argc != 1) {
        say("takes no arguments; it is started by Pelloran");
        return 2;
    }
    auto privileges = SmartHelper::Privileges::limit();
    if (!privileges.ok()) {
        say("not started", privileges.error());
        return 2;
    }
    // A socket gone away must end the helper through a failed write, not a signal.
    ::signal(SIGPIPE, SIG_IGN);
    ::umask(077);
    if (::chdir("/") != 0) return 2;
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0 || ::fstat(STDOUT_FILENO, &info) != 0) {
        say("needs its standard input and output connected to Pelloran");
        return 2;
    }
    ::close_range(STDERR_FILENO + 1, UINT_MAX, 0);

    SmartHelper::HostDriveAccess access(privileges.value());
    SmartHelper::Session session(access);
    const auto ending = SmartHelper::serve(session, STDIN_FILENO, STDOUT_FILENO, idleTime);
    switch (ending.kind) {
    case SmartHelper::Ending::Kind::inputClosed:
    case SmartHelper::Ending::Kind::idle: return 0;
    case SmartHelper::Ending::Kind::malformed: say("refused a request", ending.detail); return 1;
    case SmartHelper::Ending::Kind::outputClosed: return 1;
    }
    return 1;
}
