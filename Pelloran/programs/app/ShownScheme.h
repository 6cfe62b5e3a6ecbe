#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/state/shell/Prefs.h"

namespace Pelloran {

// The colour scheme the windows draw in for the appearance the person chose:
// Lab is light and Void dark whatever the desktop does; System follows the
// desktop's own scheme.
ColorScheme shownScheme(Prefs::Appearance appearance, ColorScheme desktop);

} // namespace Pelloran
