#include "DriveKit/usb/UASInformationUnits.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

// A status IU as a USB Attached SCSI device sends it back on the status pipe
// (any length, up to the transport's 64-byte buffer and beyond), and a Command
// IU around the same bytes as a command block.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto iu = DriveKit::UAS::StatusIU::parse(bytes);
    if (iu.has_value() != (size >= DriveKit::UAS::minimumStatusBytes)) std::abort();
    if (iu) {
        if (iu->sense.size() > iu->senseLength || (!iu->sense.empty() && iu->sense.size() > size - 16)) std::abort();
        if (iu->isSense() && iu->scsiStatus() != data[6]) std::abort();
        if (!iu->isSense() && iu->scsiStatus() != DriveKit::UAS::notASenseStatus) std::abort();
    }
    const auto command = DriveKit::UAS::commandIU(bytes, 1);
    if (command.has_value() != (size <= DriveKit::UAS::maxCommandBlockBytes)) std::abort();
    if (command && ((*command)[0] != DriveKit::UAS::commandIUID || (*command)[3] != 1)) std::abort();
    return 0;
}
