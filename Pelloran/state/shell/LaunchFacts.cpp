#include "Pelloran/state/shell/LaunchFacts.h"

#include "Platform/Machine.h"
#include "Platform/login/LoginItem.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace Pelloran {

namespace {

constexpr std::array<const char*, 5> renderFlags{"--render-snapshots", "--render-store-shots", "--render-review-shot",
                                                 "--render-widget-shot", "--render-scan-frames"};

} // namespace

bool LaunchFacts::hasArgument(const std::vector<std::string>& arguments, const std::string& flag)
{
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

const std::string* LaunchFacts::value(const std::vector<std::string>& arguments, const std::string& flag)
{
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end() || std::next(found) == arguments.end()) return nullptr;
    return &*std::next(found);
}

LaunchFacts LaunchFacts::from(const std::vector<std::string>& arguments)
{
    LaunchFacts facts;
    facts.isRenderLaunch = std::any_of(renderFlags.begin(), renderFlags.end(),
                                       [&](const char* flag) { return hasArgument(arguments, flag); });
    facts.isScanDemo = hasArgument(arguments, "--demo-scan");
    facts.isUnderTests = Platform::underTests();
    facts.isLoginItemLaunch = hasArgument(arguments, Platform::LoginItem::launchArgument);
    const char* relaunch = std::getenv(relaunchVariable);
    facts.isRelaunch = relaunch && *relaunch;
    // The mark is for this copy alone: taken out of the environment, no
    // program it starts (the widget, the writes service, what a link opens)
    // inherits it and waits for a lock as if it were a relaunch.
    if (relaunch) ::unsetenv(relaunchVariable);
    return facts;
}

} // namespace Pelloran
