#include "Platform/smart/SMARTHelperProtocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

// What pelloran-smart-helper reads from its caller: any bytes at all. A
// request it takes must be exactly the canonical encoding of what it parsed,
// name only for open and a plain disk name there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Platform::SMARTHelperProtocol;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto request = parseRequest(bytes);
    if (!request.ok()) return 0;
    const auto encoded = encode(request.value());
    if (!std::equal(encoded.begin(), encoded.end(), bytes.begin(), bytes.end())) std::abort();
    if ((request->operation == Operation::open) == request->disk.empty()) std::abort();
    if (request->disk.size() > maxDiskNameLength) std::abort();
    for (const char c : request->disk) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) std::abort();
    }
    return 0;
}
