/*
 * Opens, drains and closes one sd-bus connection. Opening ends either in an error text or in an
 * object that owns the connection, whose destructor flushes, closes and releases it.
 */
#include "Platform/session/SessionBus.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace Platform {

Support::Result<std::unique_ptr<SessionBus>, std::string> SessionBus::open(const std::optional<std::string>& address,
                                                                          std::chrono::milliseconds callLimit)
{
    sd_bus* bus = nullptr;
    int r = 0;
    if (address) {
        if ((r = sd_bus_new(&bus)) < 0) return Support::failure(std::string("cannot make a bus connection: ") + std::strerror(-r));
        // The address and the client role must be set before the start. The first step that fails
        // leaves its negative errno in `r` and skips the rest.
        if ((r = sd_bus_set_address(bus, address->c_str())) < 0 || (r = sd_bus_set_bus_client(bus, 1)) < 0 ||
            (r = sd_bus_start(bus)) < 0) {
            sd_bus_unref(bus);
            return Support::failure("cannot connect to the bus at " + *address + ": " + std::strerror(-r));
        }
    } else if ((r = sd_bus_open_user(&bus)) < 0) {
        return Support::failure(std::string("cannot connect to the session bus: ") + std::strerror(-r));
    }
    // sd-bus counts this limit in microseconds: the default 2 s becomes 2000000.
    sd_bus_set_method_call_timeout(bus, static_cast<std::uint64_t>(
                                            std::chrono::duration_cast<std::chrono::microseconds>(callLimit).count()));
    return std::unique_ptr<SessionBus>(new SessionBus(bus));
}

SessionBus::~SessionBus() { sd_bus_flush_close_unref(bus_); }

bool SessionBus::isOpen() const { return sd_bus_is_open(bus_) > 0; }

void SessionBus::drain()
{
    // Each call handles one incoming message; a bounded number keeps this short.
    for (int handled = 0; handled < 64; ++handled) {
        // 0 means nothing is left to process, a negative value an error; both end the loop.
        if (sd_bus_process(bus_, nullptr) <= 0) return;
    }
}

} // namespace Platform
