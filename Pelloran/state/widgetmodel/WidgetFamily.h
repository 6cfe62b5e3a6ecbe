#pragma once

namespace Pelloran {

// The sizes a widget comes in. The desktop places small (160 × 160 points),
// medium (344 × 160) and large (344 × 344) widgets; any other family is
// drawn as a large one.
enum class WidgetFamily { systemSmall, systemMedium, systemLarge, systemExtraLarge };

} // namespace Pelloran
