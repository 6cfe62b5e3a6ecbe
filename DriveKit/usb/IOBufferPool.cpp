/*
 * Hands out transfer buffers by name and size, making each through `make_` on first use and
 * returning the same one afterwards.
 */
#include "DriveKit/usb/IOBufferPool.h"

namespace DriveKit {

IOBufferPool::IOBufferPool(Maker make) : make_(std::move(make)) {}

std::shared_ptr<Platform::USBBuffer> IOBufferPool::buffer(std::string_view name, std::size_t size)
{
    std::string key(name);
    key += ' ';
    key += std::to_string(size);
    auto& slot = buffers_[key];
    if (slot && slot->size() == size) return slot;
    slot = make_(size);
    return slot;
}

} // namespace DriveKit
