#include "SmartHelper/Privileges.h"

#include "Platform/smart/ProcessCapabilities.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace Caps = Platform::ProcessCapabilities;

namespace {

// Runs `steps` in a child process, so the test process keeps its own
// capabilities; the child's exit code is the number of the first step that
// failed, 0 when all held.
int inChild(const std::function<int()>& steps)
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(steps());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

constexpr std::uint64_t helperSet = Caps::bit(Caps::dacReadSearch) | Caps::bit(Caps::sysRawio) | Caps::bit(Caps::sysAdmin);

} // namespace

// Meaningful when the tests run as root (as in CI): the child starts with every capability.
TEST(HelperPrivileges, OnlyWhatTheCommandsNeedAndOnlyWhenNeeded)
{
    for (const auto protocol : {Platform::SMARTProtocol::ata, Platform::SMARTProtocol::nvme}) {
        const int failedStep = inChild([protocol] {
            const auto before = Caps::current();
            if (!before) return 1;
            auto privileges = SmartHelper::Privileges::limit();
            if (!privileges.ok()) return 2;
            auto sets = Caps::current();
            // Nothing effective or inheritable; permitted: the three the helper uses, of those it had.
            if (!sets || sets->effective != 0 || sets->inheritable != 0) return 3;
            if (sets->permitted != (before->permitted & helperSet)) return 4;
            privileges.value().raiseForOpening();
            sets = Caps::current();
            if (sets->effective != (sets->permitted & Caps::bit(Caps::dacReadSearch))) return 5;
            if (!privileges.value().keepOnlyCommands(protocol)) return 6;
            sets = Caps::current();
            const std::uint64_t command = Caps::bit(Caps::commandCapability(protocol));
            if ((sets->permitted & ~command) != 0 || sets->effective != sets->permitted) return 7;
            if (sets->permitted != (before->permitted & command)) return 8;
            // The caller's own access is checked with nothing effective, then the command right is back.
            const bool sawNone = privileges.value().withoutAny([] { return Caps::current()->effective == 0; });
            if (!sawNone) return 9;
            if (Caps::current()->effective != sets->effective) return 10;
            return 0;
        });
        EXPECT_EQ(failedStep, 0) << (protocol == Platform::SMARTProtocol::ata ? "ATA" : "NVMe");
    }
}

TEST(HelperPrivileges, RefusesToRunAsAnotherUser)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a process a real user other than its effective one";
    // As a set-user-ID program would run: real id the caller's, effective id another's.
    const int failedStep = inChild([] {
        if (::setresuid(65534, 0, 0) != 0) return 1;
        return SmartHelper::Privileges::limit().ok() ? 2 : 0;
    });
    EXPECT_EQ(failedStep, 0);
}
