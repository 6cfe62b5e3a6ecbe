#pragma once

namespace Pelloran {

// How hard the system is pressed for memory, as its memory-pressure reading
// says: normal, elevated (getting tight) or high.
enum class MemoryPressure { normal, elevated, high };

} // namespace Pelloran
