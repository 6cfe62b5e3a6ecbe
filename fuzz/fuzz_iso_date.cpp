#include "Support/IsoDate.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto date = Support::parseIsoDate(text)) {
        // Whatever parses must format and parse back to the same whole second.
        const auto again = Support::parseIsoDate(Support::formatIsoDate(*date));
        if (!again || Support::unixSeconds(*again) != Support::unixSeconds(*date)) std::abort();
    }
    return 0;
}
