/*
 * Picks the application's links out of the launch arguments, passes links on to the inbox, and
 * routes quitting through one question. Both hooks may be empty: launching then starts nothing,
 * and quitting gets the answer now. The flags change only when launching has finished.
 */
#include "Pelloran/state/shell/AppDelegate.h"

#include "Pelloran/state/shell/AppLink.h"

namespace Pelloran {

AppDelegate::AppDelegate(WidgetLinkInbox& inbox, Hooks hooks) : inbox_(inbox), hooks_(std::move(hooks)) {}

std::vector<std::string> AppDelegate::launchLinks(const std::vector<std::string>& arguments)
{
    std::vector<std::string> links;
    const std::string prefix = std::string(AppLink::scheme) + ":";
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < prefix.size()) continue;
        bool matches = true;
        for (std::size_t k = 0; k < prefix.size() && matches; ++k) {
            char c = argument[k];
            // Only the argument is lowered, so the scheme constant must itself be lower case to
            // match.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            matches = c == prefix[k];
        }
        if (matches) links.push_back(argument);
    }
    return links;
}

void AppDelegate::openLinks(const std::vector<std::string>& links) { inbox_.deliver(links); }

void AppDelegate::didFinishLaunching(const LaunchFacts& facts)
{
    // A second call changes nothing, so the updater starts once and the first launch facts stand.
    if (finishedLaunching_) return;
    finishedLaunching_ = true;
    launchedAsLoginItem_ = facts.isLoginItemLaunch;
    if (hooks_.startUpdater) hooks_.startUpdater();
}

AppDelegate::TerminateReply AppDelegate::shouldTerminate()
{
    return hooks_.quitQuestion ? hooks_.quitQuestion() : TerminateReply::now;
}

AppDelegate::TerminateReply AppDelegate::requestQuit(const std::function<void()>& terminate)
{
    const TerminateReply reply = shouldTerminate();
    if (reply == TerminateReply::now && terminate) terminate();
    return reply;
}

} // namespace Pelloran
