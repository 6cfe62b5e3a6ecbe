#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Pelloran {

// What hands a USB device over to the application at the user's request.
// On a Mac the system's accessory service does, from its menu-bar item; on
// Linux, which has nothing of the kind, the application asks the user itself
// and the capture then takes the device; a simulated machine plays a script.
class AccessoryAccess {
public:
    // The device asked for and how.
    struct Request {
        std::int64_t vendorID = 0;
        std::int64_t productID = 0;
        std::int64_t locationID = 0;
        std::string driveName;  // plain text, as the drive is listed
        bool askUser = true;    // false: only a hand-over the system makes without asking counts
        // The user handed this drive over before: handed over without asking
        // again, as the system assigns an accessory it was allowed before.
        bool approved = false;
    };
    // One answer: a device was handed over (its location, none when it could
    // not be read), or the user said no.
    struct Answer {
        enum class Kind { assigned, declined };
        Kind kind = Kind::assigned;
        std::optional<std::int64_t> locationID;
    };
    using Listener = std::function<void(const Answer&)>;
    using Token = std::uint64_t;

    virtual ~AccessoryAccess() = default;
    // Starts listening for devices of the request's model; the listener may be
    // called from any thread, any number of times, until `unlisten` returns.
    virtual Token listen(const Request& request, Listener listener) = 0;
    // Stops listening; after it returns the listener is never called again.
    virtual void unlisten(Token token) = 0;
};

} // namespace Pelloran
