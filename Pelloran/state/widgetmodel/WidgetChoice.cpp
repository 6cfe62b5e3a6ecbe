/*
 * Looks for the volumes stat in the first three stats only; the smaller bound keeps the search
 * inside shorter lists.
 */
#include "Pelloran/state/widgetmodel/WidgetChoice.h"

#include <algorithm>

namespace Pelloran {

bool WidgetChoice::showsVolumes() const
{
    const auto end = stats.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(stats.size(), 3));
    return std::find(stats.begin(), end, WidgetStat::volumes) != end;
}

} // namespace Pelloran
