#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Pelloran {

// The action behind the widget's refresh button: asks the application to look
// at the drives again over its refresh channel. It waits for nothing and
// never fails: with no application listening, nothing is refreshed.
struct RefreshWidgetIntent {
    // Not offered among the scripting actions.
    static constexpr bool isDiscoverable = false;
    static std::string title(); // "Refresh now"

    // The channel of the app group (the application's own when there is none
    // or it is an unexpanded build setting).
    std::optional<std::string> appGroupIdentifier;

    // Posts one request; its outcome is not the caller's concern.
    void perform() const;
    // The path of the channel that `perform` posts to.
    std::filesystem::path channel() const;
};

} // namespace Pelloran
