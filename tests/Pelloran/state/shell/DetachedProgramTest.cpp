#include "Pelloran/state/shell/DetachedProgram.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <ostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Pelloran;
namespace fs = std::filesystem;

namespace {

// Runs `start` in a child process that closes the given standard streams
// first, the way a caller started with `<&-` or `>&-` runs; the test process
// keeps its own. The child's exit status is 0 when `start` succeeded.
int startWithStreamsClosed(const std::vector<int>& closed, const std::function<bool()>& start)
{
    const pid_t child = ::fork();
    if (child == 0) {
        for (const int stream : closed) ::close(stream);
        ::_exit(start() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for the started program (nobody's child) to write its file.
std::string waitForFile(const fs::path& file)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

struct ClosedStreams {
    const char* name;
    std::vector<int> closed;
};

void PrintTo(const ClosedStreams& streams, std::ostream* out) { *out << streams.name; }

class DetachedProgramTest : public ::testing::TestWithParam<ClosedStreams> {};

TEST_P(DetachedProgramTest, TheStartedProgramHasItsThreeStreamsWhateverTheCallerHadClosed)
{
    TestSupport::TemporaryFolder folder;
    const fs::path seen = folder.path() / "seen";
    // The program lists which of its descriptors 0, 1 and 2 are open, then
    // moves the list into place in one step.
    const std::string script = "r=; for fd in 0 1 2; do [ -e /proc/$$/fd/$fd ] && r=\"$r$fd\"; done; "
                               "echo \"$r\" > \"$1.part\" && mv \"$1.part\" \"$1\"";
    const int status = startWithStreamsClosed(GetParam().closed, [&] {
        return startDetached("/bin/sh", {"-c", script, "sh", seen.string()}, currentEnvironment()).ok();
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(waitForFile(seen), "012");
}

TEST_P(DetachedProgramTest, AProgramThatCannotBeExecutedIsReportedAsAFailure)
{
    TestSupport::TemporaryFolder folder;
    const fs::path missing = folder.path() / "no-such-program";
    const int status = startWithStreamsClosed(GetParam().closed, [&] {
        return startDetached(missing, {}, currentEnvironment()).ok();
    });
    EXPECT_EQ(status, 1);
}

INSTANTIATE_TEST_SUITE_P(CallersStreams, DetachedProgramTest,
                         ::testing::Values(ClosedStreams{"noneClosed", {}}, ClosedStreams{"inputClosed", {0}},
                                           ClosedStreams{"outputClosed", {1}}, ClosedStreams{"errorClosed", {2}},
                                           ClosedStreams{"allClosed", {0, 1, 2}}),
                         [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
