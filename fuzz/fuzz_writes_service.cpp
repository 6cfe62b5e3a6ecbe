#include "DriveKit/writes/WritesServiceChannel.h"
#include "DriveKit/writes/WritesServiceReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// What crosses the writes service's socket: request and reply frames as
// each side reads them, and the snapshot reply's JSON.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace Channel = DriveKit::WritesServiceChannel;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    for (const auto receiver : {Channel::Receiver::service, Channel::Receiver::client}) {
        std::string_view rest = bytes;
        while (true) {
            const auto parsed = Channel::parse(rest, receiver);
            if (!parsed.ok() || !parsed.value()) break;
            const auto& frame = parsed.value()->frame;
            if (parsed.value()->consumed == 0 || parsed.value()->consumed > rest.size()) std::abort();
            if (Channel::encode(frame.kind, frame.payload) != rest.substr(0, parsed.value()->consumed)) std::abort();
            rest.remove_prefix(parsed.value()->consumed);
        }
    }

    const auto processes = DriveKit::WritesServiceReply::decode(bytes);
    if (!processes.ok()) return 0;
    const auto encoded = DriveKit::WritesServiceReply::encode(processes.value());
    if (!encoded.ok()) std::abort(); // decoded paths are UTF-8 and the list is no longer than the input allows
    const auto again = DriveKit::WritesServiceReply::decode(encoded.value());
    if (!again.ok() || again.value() != processes.value()) std::abort();
    return 0;
}
