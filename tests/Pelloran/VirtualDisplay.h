#pragma once

#include <string>

#include <sys/types.h>

// An X server of the test's own (Xvfb, which runs no compositing manager),
// on the first free display number it finds; its name is empty when it did
// not start.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& screen = "640x480x24");
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};
