#pragma once

#include "Platform/usbhost/USBHost.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace DriveKit {

// The transfer buffers of one transport, kept by name and size, so a command
// repeated thousands of times (a surface scan's reads) makes its buffers once.
// "data" of 65536 bytes and "data" of 512 bytes are two buffers; so are the
// 64-byte "status" and a 64-byte "data". Used from the thread that runs the
// owner's commands only, one command at a time; no lock.
class IOBufferPool {
public:
    // Makes a buffer of the byte count; it never fails (a transport's maker
    // falls back to ordinary memory).
    using Maker = std::function<std::shared_ptr<Platform::USBBuffer>(std::size_t size)>;

    explicit IOBufferPool(Maker make);

    // The buffer for the name and size, made on first use.
    std::shared_ptr<Platform::USBBuffer> buffer(std::string_view name, std::size_t size);
    // Drops every buffer (a transport's release and close).
    void empty() { buffers_.clear(); }
    std::size_t count() const { return buffers_.size(); }

private:
    Maker make_;
    std::map<std::string, std::shared_ptr<Platform::USBBuffer>, std::less<>> buffers_;
};

} // namespace DriveKit
