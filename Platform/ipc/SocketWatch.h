#pragma once

#include "Platform/ipc/FileDescriptor.h"

#include <functional>
#include <thread>

namespace Platform {

// Calls a handler on a thread of its own each time a descriptor has something
// to read, until it is destroyed. The handler must take what is waiting (or
// the watch calls it again at once). Destroying the watch waits for a running
// handler to return; no call comes afterwards.
class SocketWatch {
public:
    SocketWatch(int fd, std::function<void()> onReadable);
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

private:
    void run();

    int fd_;
    std::function<void()> onReadable_;
    FileDescriptor wake_;
    std::thread thread_;
};

} // namespace Platform
