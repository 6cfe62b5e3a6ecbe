#pragma once

#include <string>

#include <sys/types.h>

// An X server of the test's own (Xvfb, which runs no compositing manager),
// on the first free display number it finds; its name is empty when it did
// not start. A server that names its display but does not take a
// connection on it is stopped and another started in its place.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& screen = "640x480x24");
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }
    // What the servers started said, for a test's failure message.
    std::string log() const;

private:
    bool start(const std::string& screen);
    void stop();

    pid_t pid_ = -1;
    std::string name_;
    std::string logPath_;
};
