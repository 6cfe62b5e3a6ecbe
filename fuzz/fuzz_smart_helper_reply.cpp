#include "Platform/smart/SMARTHelperProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

// What a SMART client reads back from the helper: the first byte chooses the
// operation asked, the rest is the reply header. A header taken never lets a
// payload size, a flag or a power mode through that the operation does not carry.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Platform::SMARTHelperProtocol;
    if (size == 0) return 0;
    const auto asked = static_cast<Operation>(1 + data[0] % 10);
    const auto header = parseReplyHeader(std::span<const std::uint8_t>(data + 1, size - 1), asked);
    if (!header.ok()) return 0;
    const bool succeeded = header->status == Platform::IOReturnCode::success;
    if (header->operation != asked) std::abort();
    if (header->payloadLength != (succeeded ? payloadSize(asked) : 0)) std::abort();
    if (header->payloadLength > 4096) std::abort();
    if (header->reportedSize > 512 || (header->reportedSize != 0 && asked != Operation::ataIdentify)) std::abort();
    if (header->thresholdExceeded && !(succeeded && asked == Operation::ataReturnStatus)) std::abort();
    if (header->powerMode != 0 && !(succeeded && asked == Operation::ataCheckPowerMode)) std::abort();
    return 0;
}
