#include "Pelloran/programs/app/QuitSignals.h"

#include <QtCore/QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace Pelloran {

namespace {

constexpr std::array<int, 3> followedSignals{SIGTERM, SIGINT, SIGHUP};
std::atomic<int> signalWriteEnd{-1};
std::atomic<bool> quitAsked{false};

// Async-signal-safe: send, signal and raise only. MSG_NOSIGNAL: a pipe whose
// reading end is gone fails instead of raising SIGPIPE.
void onQuitSignal(int number)
{
    const int savedErrno = errno;
    const int writeEnd = signalWriteEnd.load();
    if (writeEnd < 0 || quitAsked.exchange(true)) {
        ::signal(number, SIG_DFL);
        ::raise(number);
    } else {
        const char byte = static_cast<char>(number);
        [[maybe_unused]] const auto sent = ::send(writeEnd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit))
{
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        problem_ = std::strerror(errno);
        return;
    }
    readEnd_ = ends[0];
    int expected = -1;
    if (!signalWriteEnd.compare_exchange_strong(expected, ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        readEnd_ = -1;
        problem_ = "termination signals are followed already";
        return;
    }
    quitAsked.store(false);
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignal(); });
    for (const int number : followedSignals) {
        struct sigaction previous {};
        if (::sigaction(number, nullptr, &previous) != 0) continue;
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
    }
}

QuitSignals::~QuitSignals()
{
    // The handlers stay; without a pipe they let a signal take its own course.
    // The writing end stays open: a handler running now may still hold its
    // number, which must not come to name another file.
    signalWriteEnd.store(-1);
    notifier_.reset();
    if (readEnd_ >= 0) ::close(readEnd_);
}

void QuitSignals::readSignal()
{
    char bytes[16];
    while (::read(readEnd_, bytes, sizeof bytes) > 0) {
    }
    if (quit_) quit_();
}

} // namespace Pelloran
