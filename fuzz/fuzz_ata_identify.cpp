/*
 * Hands raw bytes to the ATA identity parser and aborts when an accepted identity breaks a size or
 * range bound; refused input ends the run quietly.
 */
#include "DriveKit/smart/ata/ATAIdentity.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

// ATA IDENTIFY DEVICE data of any length and content.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto identity = DriveKit::ATAIdentity::parse(std::span<const std::uint8_t>(data, size));
    if (identity && size < 512) std::abort();
    if (!identity) return 0;
    if (identity->capacityBytes() < 0) std::abort();
    if (identity->logicalSectorSize < 512) std::abort();
    // The rate is optional, so its range of 1 to 65534 applies only when present.
    if (identity->rotationRate && (*identity->rotationRate < 1 || *identity->rotationRate > 0xFFFE)) std::abort();
    return 0;
}
