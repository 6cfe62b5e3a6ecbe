/*
 * Switches the application between a regular one with a dock icon and an accessory without one.
 * Window events reach `update` through `toMain`; it gathers the window list and the scan and
 * update flags, and touches the dock only when the resulting policy differs from the current one.
 * `windowWillOpen` goes ahead of that calculation, since the window it announces is not open yet.
 */
#include "Pelloran/state/shell/DockPolicy.h"

#include "Support/Logger.h"

#include <algorithm>

namespace Pelloran {

namespace {

const Support::Logger& dockPolicyLog()
{
    static const Support::Logger logger{"dock"};
    return logger;
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool isMainWindow(const DockPolicy::Window& window) { return window.identifier.rfind("main", 0) == 0; }

} // namespace

DockPolicy::DockPolicy(Platform::Dock& dock, std::function<std::vector<Window>()> windows)
    : dock_(dock), windows_(std::move(windows))
{
}

DockPolicy::DockPolicy(Platform::Dock& dock, std::function<std::vector<Window>()> windows, bool underTests,
                       std::function<void()> orderOutMainWindows)
    : dock_(dock), windows_(std::move(windows)), underTests_(underTests),
      orderOutMainWindows_(std::move(orderOutMainWindows))
{
}

void DockPolicy::install(const Subscribe& subscribe, ToMain toMain)
{
    if (installed_) return;
    installed_ = true;
    toMain_ = std::move(toMain);
    if (underTests_ && toMain_) toMain_([this] { update(); });
    if (!subscribe) return;
    subscribe([this](WindowEvent event, const void* window) {
        // Only a closing window is passed on, because the list may still show it as visible. The
        // handle is compared and not dereferenced, so it may outlive its window in the queue.
        const void* closing = event == WindowEvent::willClose ? window : nullptr;
        if (toMain_) {
            toMain_([this, closing] { update(closing); });
        } else {
            update(closing);
        }
    });
}

std::optional<std::string> DockPolicy::reasons(bool windowOpen, bool scanRunning, bool updateShown)
{
    std::string text;
    // Puts the separator before each phrase but the first: true, false, true gives "window open,
    // update shown".
    auto add = [&text](bool fact, const char* phrase) {
        if (!fact) return;
        if (!text.empty()) text += ", ";
        text += phrase;
    };
    add(windowOpen, "window open");
    add(scanRunning, "scan running");
    add(updateShown, "update shown");
    if (text.empty()) return std::nullopt;
    return text;
}

void DockPolicy::update(const void* closing)
{
    if (underTests_) {
        // A test run shows no window of the application and no icon.
        if (orderOutMainWindows_) orderOutMainWindows_();
        if (dock_.activationPolicy() != Platform::ActivationPolicy::accessory) {
            dock_.setActivationPolicy(Platform::ActivationPolicy::accessory);
        }
        return;
    }
    const auto windows = windows_ ? windows_() : std::vector<Window>{};
    // A minimised main window counts as open. If the one main window is closing and no scan or
    // update is on, `windowOpen` is false and the icon goes.
    const bool windowOpen = std::any_of(windows.begin(), windows.end(), [closing](const Window& window) {
        return (closing == nullptr || window.handle != closing) && isMainWindow(window) &&
               (window.isVisible || window.isMiniaturized);
    });
    const bool wanted = windowOpen || scanRunning_ || updateShown_;
    const auto policy = wanted ? Platform::ActivationPolicy::regular : Platform::ActivationPolicy::accessory;
    // Without a change nothing is logged and the application is not brought forward, so repeated
    // window events do not steal the focus.
    if (dock_.activationPolicy() == policy) return;
    dockPolicyLog().notice("dock icon {}: {}", wanted ? "shown" : "gone",
                           reasons(windowOpen, scanRunning_, updateShown_).value_or("no window, scan or update"));
    dock_.setActivationPolicy(policy);
    // A scan or an update offer alone shows the icon but leaves the front application where it is.
    if (windowOpen) dock_.activate();
}

void DockPolicy::windowWillOpen()
{
    if (dock_.activationPolicy() != Platform::ActivationPolicy::regular) {
        dockPolicyLog().notice("dock icon shown: a window is opening");
        dock_.setActivationPolicy(Platform::ActivationPolicy::regular);
    }
    // Also runs when the policy is already regular, since raising a window needs the application
    // in front.
    dock_.activate();
}

} // namespace Pelloran
