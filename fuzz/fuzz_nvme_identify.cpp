#include "DriveKit/smart/nvme/NVMeHealth.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

// Identify Controller data of any length and content, beside a valid log.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::array<std::uint8_t, 512> log{};
    const auto health = DriveKit::NVMeHealth::parse(log, std::span<const std::uint8_t>(data, size));
    if (!health) std::abort();
    // Texts come only from ranges the data holds.
    if (size < 24 && !health->serial.empty()) std::abort();
    if (size < 64 && !health->model.empty()) std::abort();
    if (size < 72 && !health->firmware.empty()) std::abort();
    (void)health->details();
    return 0;
}
