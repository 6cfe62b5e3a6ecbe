#include "Platform/usbhost/KernelDriverReturn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace Platform;

namespace {

// Stands in for giving an interface back: writes the interface number to the
// descriptor, which here is a pipe the test reads afterwards.
void noteGivenBack(int fd, unsigned interfaceNumber) noexcept
{
    const char digit = static_cast<char>('0' + interfaceNumber % 10);
    const ssize_t written = ::write(fd, &digit, 1);
    (void)written;
}

// A handler the application had before: its exit code shows it ran.
void applicationsOwnHandler(int)
{
    ::_exit(7);
}

// A pipe whose write end the death test's child inherits; `given()` reads what it wrote.
struct Witness {
    int fds[2] = {-1, -1};
    Witness() { EXPECT_EQ(::pipe(fds), 0); }
    ~Witness()
    {
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
    }
    int writeEnd() const { return fds[1]; }
    std::string given()
    {
        ::close(fds[1]);
        fds[1] = -1;
        std::string text;
        char buffer[64];
        ssize_t count = 0;
        while ((count = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(count));
        return text;
    }
};

} // namespace

TEST(KernelDriverReturnDeathTest, GivesInterfacesBackWhenTheProcessIsTerminated)
{
    Witness witness;
    EXPECT_EXIT(
        {
            KernelDriverReturn::remember(witness.writeEnd(), 3, noteGivenBack);
            KernelDriverReturn::remember(witness.writeEnd(), 4, noteGivenBack);
            ::raise(SIGTERM);
            std::_Exit(0); // not reached: the default action of SIGTERM ends the process
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(witness.given(), "34");
}

// A crash gives the interfaces back before the process dies of it. Under the
// address sanitizer its own handler runs afterwards and ends the process with
// an error status instead of the signal: either way the process must not go on.
TEST(KernelDriverReturnDeathTest, GivesInterfacesBackWhenTheProcessCrashes)
{
    const auto diedOfIt = [](int status) {
        return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
    };
    for (const int signalNumber : {SIGSEGV, SIGABRT, SIGBUS}) {
        SCOPED_TRACE(::strsignal(signalNumber));
        Witness witness;
        EXPECT_EXIT(
            {
                KernelDriverReturn::remember(witness.writeEnd(), 1, noteGivenBack);
                ::raise(signalNumber);
                std::_Exit(0); // not reached
            },
            diedOfIt, "");
        EXPECT_EQ(witness.given(), "1");
    }
}

TEST(KernelDriverReturnDeathTest, GivesKeptInterfacesBackAtExit)
{
    Witness witness;
    EXPECT_EXIT(
        {
            const int released = KernelDriverReturn::remember(witness.writeEnd(), 6, noteGivenBack);
            KernelDriverReturn::remember(witness.writeEnd(), 5, noteGivenBack);
            KernelDriverReturn::forget(released); // given back the ordinary way already
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(witness.given(), "5");
}

// A handler the process had before, for an ending or a crash, still runs
// after the interfaces went back.
TEST(KernelDriverReturnDeathTest, AnEarlierHandlerStillRunsAfterwards)
{
    for (const int signalNumber : {SIGTERM, SIGSEGV}) {
        SCOPED_TRACE(::strsignal(signalNumber));
        Witness witness;
        EXPECT_EXIT(
            {
                struct sigaction own{};
                own.sa_handler = applicationsOwnHandler;
                sigemptyset(&own.sa_mask);
                sigaction(signalNumber, &own, nullptr);
                KernelDriverReturn::remember(witness.writeEnd(), 8, noteGivenBack);
                ::raise(signalNumber);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(7), "");
        EXPECT_EQ(witness.given(), "8");
    }
}

TEST(KernelDriverReturnDeathTest, ForgetsWhatWasGivenBackTheOrdinaryWay)
{
    // In a child process, so the test process itself installs no exit or signal paths.
    Witness witness;
    EXPECT_EXIT(
        {
            const auto before = KernelDriverReturn::rememberedCount();
            const int slot = KernelDriverReturn::remember(witness.writeEnd(), 2, noteGivenBack);
            const bool counted = slot >= 0 && KernelDriverReturn::rememberedCount() == before + 1;
            KernelDriverReturn::forget(slot);
            KernelDriverReturn::forget(slot); // twice is harmless
            KernelDriverReturn::forget(-1);
            std::exit(counted && KernelDriverReturn::rememberedCount() == before ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(witness.given(), "");
}
