#pragma once

namespace Pelloran {

// The appearance a view draws in: the light theme "Lab" or the dark theme "Void".
enum class ColorScheme { light, dark };

} // namespace Pelloran
