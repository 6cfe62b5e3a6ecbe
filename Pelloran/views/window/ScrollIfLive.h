#pragma once

#include "Pelloran/views/kit/ColorScheme.h"

#include <QtCore/QString>

class QWidget;

namespace Pelloran {

// The page scroller: a vertical scroll view with automatic indicators, or,
// during a render run, the content itself at its full height. Returns the
// widget to place (the scroller holding the content, or the content). It
// scrolls up and down only (the page is as wide as its area), with a slim
// indicator drawn in the theme's ink over a clear track.
QWidget* scrollIfLive(QWidget* content, ColorScheme scheme, QWidget* parent = nullptr);
// Draws a scroller's indicator in the scheme's colours; nothing for the bare content of a render run.
void styleScroller(QWidget& holder, ColorScheme scheme);
// The style sheet of the scroller's indicator for a scheme.
QString scrollerStyleSheet(ColorScheme scheme);

} // namespace Pelloran
