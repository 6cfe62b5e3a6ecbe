#include "DriveKit/smart/ata/ATAAttribute.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

// A SMART READ ATTRIBUTE THRESHOLDS page of any length and content, beside a
// data page that fills all 30 slots.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto dataPage = [] {
        std::array<std::uint8_t, 512> page{};
        for (std::size_t n = 0; n < 30; ++n) {
            page[2 + 12 * n] = static_cast<std::uint8_t>(1 + n * 8);
            page[2 + 12 * n + 3] = static_cast<std::uint8_t>(n * 9);
        }
        return page;
    }();
    const auto attributes = DriveKit::ATAAttribute::parse(dataPage, std::span<const std::uint8_t>(data, size));
    if (attributes.size() != 30) std::abort();
    for (const auto& attribute : attributes) {
        if (size < 362 && attribute.threshold != 0) std::abort();
        if (attribute.isFailingNow() && (attribute.threshold == 0 || attribute.threshold > 253)) std::abort();
    }
    return 0;
}
