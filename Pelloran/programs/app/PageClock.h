#pragma once

#include "Support/Clock.h"

#include <functional>

class QWidget;

namespace Pelloran {

// A page says times relative to the moment it was given ("Last check: 5
// minutes ago"): while it lives it is told every second that time has
// passed, so what it says stays true where nothing else changes it (no live
// speeds, no refresh). `tick` runs on the scheduler's thread, which is the
// page's; it is no longer run once the page has gone.
void followTheClock(Support::Scheduler& scheduler, QWidget& page, std::function<void()> tick);

} // namespace Pelloran
