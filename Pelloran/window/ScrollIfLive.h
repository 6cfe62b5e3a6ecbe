#pragma once

class QWidget;

namespace Pelloran {

// The page scroller: a vertical scroll view with automatic indicators, or,
// during a render run, the content itself at its full height. Returns the
// widget to place (the scroller holding the content, or the content).
QWidget* scrollIfLive(QWidget* content, QWidget* parent = nullptr);

} // namespace Pelloran
