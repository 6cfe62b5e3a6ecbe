#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// The launch modes this build does not have yet: the scan demo, the render
// runs and every one-shot hook but the SMART one. A launch that asks for one
// is refused before it does anything else (it takes no lock, shows no window,
// reads no drive) with one line naming the flag, and ends with status 1:
// taken and left undone, it would run without a window and hold the
// single-instance lock, so every later launch would hand over to a process
// nobody can see. A mode leaves this list when it is built.
struct UnbuiltModes {
    static const std::vector<std::string_view>& flags();
    // The first argument after the program's path that is one of the flags, exactly.
    static std::optional<std::string> requested(const std::vector<std::string>& arguments);
    // The line a refused launch writes.
    static std::string refusal(const std::string& flag);
};

} // namespace Pelloran
