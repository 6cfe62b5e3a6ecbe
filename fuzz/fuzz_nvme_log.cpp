/*
 * Parses bytes of any length as a health log, without Identify data, and checks the result's shape
 * and temperature range.
 */
#include "DriveKit/smart/SMARTStatus.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

// The NVMe SMART / Health Information log as a drive might send it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> log(data, size);
    const auto health = DriveKit::NVMeHealth::parse(log, std::nullopt);
    // Length alone decides: 511 bytes must be refused, 512 or more accepted whatever they hold.
    if (health.has_value() != (size >= 512)) std::abort();
    if (!health) return 0;
    if (health->details().size() != 12) std::abort();
    // The bounds are those of a 16-bit kelvin reading less 273: 1 gives -272 and 65535 gives
    // 65262.
    if (health->temperatureC && (*health->temperatureC < -272 || *health->temperatureC > 65262)) std::abort();
    (void)DriveKit::smartStatusFromCriticalWarning(health->criticalWarning);
    return 0;
}
