/*
 * Splits the input into a SCSI status byte and sense bytes, and checks that registers reported by
 * interpret() equal those SenseData::parse() finds in the same bytes.
 */
#include "Platform/smart/ATAPassThrough.h"
#include "Platform/smart/SenseData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

// Sense data returned with an ATA PASS-THROUGH answer, with any SCSI status.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without this, data[0] would read past the input and size - 1 would wrap around.
    if (size == 0) return 0;
    const std::uint8_t scsiStatus = data[0];
    const std::span<const std::uint8_t> sense(data + 1, size - 1);
    const auto parsed = Platform::SenseData::parse(sense);
    if (parsed && (parsed->responseCode < 0x70 || parsed->responseCode > 0x73)) std::abort();
    const auto outcome = Platform::ATAPassThrough::interpret({scsiStatus, 0, 0x08, sense});
    if (outcome.registers) {
        if (!parsed || !parsed->registers || *parsed->registers != *outcome.registers) std::abort();
        (void)Platform::ATAPassThrough::thresholdExceeded(*outcome.registers);
    }
    return 0;
}
