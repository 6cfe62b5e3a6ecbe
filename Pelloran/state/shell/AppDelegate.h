#pragma once

#include "Pelloran/state/shell/LaunchFacts.h"
#include "Pelloran/state/shell/WidgetLinkInbox.h"

#include <functional>
#include <string>
#include <vector>

namespace Pelloran {

// The application's answers to the desktop: links it is asked to open go to
// the link inbox; when launching has finished it notes whether it was started
// at login and starts the updater; it keeps running when its last window
// closes (the tray item stays); and a request to quit goes through the quit
// question (a running surface scan is asked about first). Main thread only.
class AppDelegate {
public:
    enum class TerminateReply { now, cancel, later };

    struct Hooks {
        std::function<void()> startUpdater;
        // The question asked before quitting; without one the application quits at once.
        std::function<TerminateReply()> quitQuestion;
    };

    AppDelegate(WidgetLinkInbox& inbox, Hooks hooks);

    // The links of a launch: the arguments after the program's path that are
    // links of the application's scheme, in their order (the desktop passes a
    // clicked link as an argument).
    static std::vector<std::string> launchLinks(const std::vector<std::string>& arguments);

    void openLinks(const std::vector<std::string>& links);
    void didFinishLaunching(const LaunchFacts& facts);
    bool launchedAsLoginItem() const { return launchedAsLoginItem_; }

    static bool shouldTerminateAfterLastWindowClosed() { return false; }
    TerminateReply shouldTerminate();
    // The quit path, which every request to quit takes (the tray's Quit, a
    // termination signal, a relaunch, the last window closed where the
    // desktop has no tray): the quit question answers first; "now" calls
    // `terminate` at once, "later" leaves it to the question (it quits once
    // its own work is done), "cancel" keeps the application running.
    // Returns the answer.
    TerminateReply requestQuit(const std::function<void()>& terminate);

private:
    WidgetLinkInbox& inbox_;
    Hooks hooks_;
    bool launchedAsLoginItem_ = false;
    bool finishedLaunching_ = false;
};

} // namespace Pelloran
