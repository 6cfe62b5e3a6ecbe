/*
 * Decodes arbitrary bytes as a message and checks that an accepted one keeps to the link limit and
 * survives being encoded and decoded again.
 */
#include "Pelloran/state/shell/InstanceChannel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Messages a later launch sends to the running copy.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Pelloran::InstanceChannel;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto message = InstanceChannel::decode(bytes);
    if (!message.ok()) return 0;
    if (message->links.size() > InstanceChannel::maxLinks) std::abort();
    // Messages are compared rather than bytes, so the input need not match what encode writes.
    const auto again = InstanceChannel::decode(InstanceChannel::encode(message.value()));
    if (!again.ok() || again.value() != message.value()) std::abort();
    return 0;
}
