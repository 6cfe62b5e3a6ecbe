/*
 * Maps the chosen appearance to a colour scheme; `desktop` also answers for a value outside the
 * three enumerators.
 */
#include "Pelloran/programs/app/ShownScheme.h"

namespace Pelloran {

ColorScheme shownScheme(Prefs::Appearance appearance, ColorScheme desktop)
{
    switch (appearance) {
    case Prefs::Appearance::lab: return ColorScheme::light;
    case Prefs::Appearance::void_: return ColorScheme::dark;
    case Prefs::Appearance::system: return desktop;
    }
    return desktop;
}

} // namespace Pelloran
