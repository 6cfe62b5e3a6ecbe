#pragma once

#include "TestSupport/TestSupport.h"

#include <sys/types.h>

#include <string>

// A message bus of the test's own (dbus-daemon with a minimal configuration
// listening in a temporary folder), so session-bus code talks to a real bus
// without touching the desktop's.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // "unix:path=…", or empty when the bus did not come up.
    const std::string& address() const { return address_; }

private:
    TestSupport::TemporaryFolder folder_;
    pid_t daemon_ = -1;
    std::string address_;
};
