/*
 * Replaces the running application with a fresh copy of itself. `relaunch` calls the injected
 * launcher and asks to quit only once that has succeeded; `launchNewCopy` finds the running
 * executable, prepares a marked environment and starts it detached.
 */
#include "Pelloran/state/shell/AppRestart.h"

#include "Pelloran/state/shell/DetachedProgram.h"
#include "Pelloran/state/shell/LaunchFacts.h"
#include "Platform/Machine.h"
#include "Support/Logger.h"

#include <cstring>
#include <filesystem>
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

void AppRestart::relaunch()
{
    if (!launch_) return;
    const auto launched = launch_();
    if (!launched.ok()) {
        restartLog().error("cannot start a new copy, this one keeps running: {}", launched.error());
        return;
    }
    // Set before the quit is asked for, so code that runs during the quit already sees the
    // restart.
    isRestarting_ = true;
    if (terminate_) terminate_();
}

Support::Result<void, std::string> AppRestart::launchNewCopy()
{
    if (Platform::underTests()) return Support::failure(std::string("no new copy is started while tests run"));
    std::error_code error;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || program.empty()) return Support::failure("cannot find this program: " + error.message());

    std::vector<std::string> environment;
    const std::string mark = std::string(LaunchFacts::relaunchVariable) + "=";
    for (char** entry = environ; entry && *entry; ++entry) {
        // Drops a mark this copy may itself have been started with, so the new one gets a single
        // entry. The "=" in `mark` keeps longer variable names with the same beginning.
        if (std::strncmp(*entry, mark.c_str(), mark.size()) != 0) environment.emplace_back(*entry);
    }
    environment.push_back(mark + "1");
    return startDetached(program, {}, environment, StartedStreams::inherited);
}

} // namespace Pelloran
