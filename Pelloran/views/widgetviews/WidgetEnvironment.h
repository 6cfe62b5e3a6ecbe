#pragma once

#include "Pelloran/views/kit/ColorScheme.h"

#include <functional>
#include <string>

namespace Pelloran {

// How the desktop draws a widget: in its own colours, tinted in one accent
// colour, or washed onto the desktop behind it. Linux desktops draw widgets
// in their own colours.
enum class WidgetRenderingMode { fullColor, accented, vibrant };

// What a widget's views read from where they are drawn, handed down the tree
// as one value: the colour scheme and rendering mode, whether parts that carry
// meaning in their colours may keep them, whether the buttons act and the
// drive rows are links (only in the desktop widget; never in the application,
// where nothing drawn can be pressed), and how a link is opened and a refresh
// asked for there.
struct WidgetEnvironment {
    ColorScheme scheme = ColorScheme::dark;
    WidgetRenderingMode renderingMode = WidgetRenderingMode::fullColor;
    bool allowsFullColor = true; // the person's full-colour switch
    bool controls = false;       // the refresh and benchmark buttons act
    bool rowLinks = false;       // the large widget's drive rows open their drive
    double displayScale = 2;     // pixels per point of the screen drawn on
    // Opens one of the application's links; without one, the desktop's handler of the link's scheme.
    std::function<void(const std::string& link)> openLink;
    // Asks the application to read the drives again; without one, the refresh action.
    std::function<void()> refresh;

    void open(const std::string& link) const;
    void askRefresh() const;
};

} // namespace Pelloran
