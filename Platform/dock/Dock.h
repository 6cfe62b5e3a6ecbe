#pragma once

#include <optional>
#include <string>

namespace Platform {

// Whether the application shows itself as a regular application (an icon in
// the dock or task bar, its own menus) or as an accessory that lives in the
// menu bar or tray only.
enum class ActivationPolicy { regular, accessory };

// The application's dock tile and presence. Host: LauncherEntryDock (the Unity
// launcher-entry signal on the session bus, which docks of several desktops
// read); simulated: RecordingDock.
class Dock {
public:
    virtual ~Dock() = default;

    virtual ActivationPolicy activationPolicy() const = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    // Brings the application to the front.
    virtual void activate() = 0;
    // A short label on the tile ("1"), or none.
    virtual void setBadge(std::optional<std::string> label) = 0;
    // Progress drawn on the tile, 0 to 1, or none.
    virtual void setProgress(std::optional<double> fraction) = 0;
    // Whether a progress set here can be seen at all (a Mac's Dock always
    // shows its tile; a Linux dock only an application it has an entry for).
    virtual bool showsProgress() const { return true; }
};

} // namespace Platform
