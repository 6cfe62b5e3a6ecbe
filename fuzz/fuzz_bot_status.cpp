#include "DriveKit/usb/BOT.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

// A Command Status Wrapper as a Bulk-Only device sends it back, of any length.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto status = DriveKit::BOT::parseStatus(bytes);
    if (status) {
        // A parsed wrapper needs its 13 bytes and its signature, and reads its fields back unchanged.
        if (size < DriveKit::BOT::cswBytes) std::abort();
        if (data[0] != 0x55 || data[1] != 0x53 || data[2] != 0x42 || data[3] != 0x53) std::abort();
        if (status->status != data[12] || static_cast<std::uint8_t>(status->tag) != data[4]) std::abort();
    } else if (size >= DriveKit::BOT::cswBytes && data[0] == 0x55 && data[1] == 0x53 && data[2] == 0x42 && data[3] == 0x53) {
        std::abort();
    }
    // Whatever came back, a wrapper around its first bytes as a command block is built or refused by length alone.
    const auto wrapper = DriveKit::BOT::commandBlockWrapper(status ? status->tag : 0, 0, false, 0, bytes.first(std::min<std::size_t>(size, 20)));
    if (wrapper.has_value() != (size >= 1 && size <= DriveKit::BOT::maxCommandBlockBytes)) std::abort();
    return 0;
}
