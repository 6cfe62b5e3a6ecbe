#pragma once

#include "Support/Result.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

struct sd_bus;

namespace Platform {

// One connection to the user's session message bus (D-Bus), or to the bus at
// a given address (tests run a private bus). Not for use from two threads at
// once: its owner serialises the calls.
class SessionBus {
public:
    // Connects now. Without an address: DBUS_SESSION_BUS_ADDRESS, else the
    // user's bus in the runtime folder. Method calls wait at most `callLimit`.
    static Support::Result<std::unique_ptr<SessionBus>, std::string>
    open(const std::optional<std::string>& address, std::chrono::milliseconds callLimit = std::chrono::seconds(2));

    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    sd_bus* bus() const { return bus_; }
    // True while the connection is up.
    bool isOpen() const;
    // Reads and drops what the bus sent that nobody waits for, so it never piles up.
    void drain();

private:
    explicit SessionBus(sd_bus* bus) : bus_(bus) {}
    sd_bus* bus_;
};

} // namespace Platform
