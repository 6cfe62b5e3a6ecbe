#include "Platform/processes/OwnWriteCounters.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The state the writes service's counters keep between its runs, as a new
// run reads it back: whatever restores must save to a text that restores to
// the same text, and take further readings without fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto counters = Platform::OwnWriteCounters::restore(text, "boot");
    if (!counters) return 0;
    const auto saved = counters->save("boot");
    const auto again = Platform::OwnWriteCounters::restore(saved, "boot");
    if (!again || again->save("boot") != saved) std::abort();
    if (Platform::OwnWriteCounters::restore(saved, "another boot")) std::abort();

    // Every known process ends, and one reading follows.
    const auto ended = counters->missing({});
    const auto own = counters->take({{{1, 1}, 0, 100}}, ended);
    if (own.size() != 1 || counters->knownCount() != 1) std::abort();
    return 0;
}
