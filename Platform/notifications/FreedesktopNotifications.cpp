/*
 * Shows desktop notifications by calling the session bus's notification server through sd-bus.
 * Public calls that reach the bus open a connection through SessionBus and hold mutex_ until the
 * server has answered. Whether notifications are allowed is judged by whether the server answers a
 * question about its capabilities, and add() asks the same question to decide how to write the
 * body.
 */
#include "Platform/notifications/FreedesktopNotifications.h"

#include "Platform/session/SessionBus.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

constexpr const char* serviceName = "org.freedesktop.Notifications";
constexpr const char* objectPath = "/org/freedesktop/Notifications";
constexpr const char* interfaceName = "org.freedesktop.Notifications";

// Owns one reference and drops it on every return path; unref accepts null, so a message that was
// never filled is fine. A copy would drop the reference twice.
struct BusMessage {
    sd_bus_message* message = nullptr;
    ~BusMessage() { sd_bus_message_unref(message); }
};

struct BusError {
    sd_bus_error error{};
    ~BusError() { sd_bus_error_free(&error); }
    // Prefers the server's message, then the error's name, then the system's text for the negative
    // errno in `result`: -ETIMEDOUT gives the text for ETIMEDOUT.
    std::string text(int result) const
    {
        if (error.message) return error.message;
        if (error.name) return error.name;
        return std::strerror(result < 0 ? -result : EIO);
    }
};

Support::Result<std::vector<std::string>, std::string> askCapabilities(SessionBus& connection)
{
    BusError error;
    BusMessage reply;
    const int r = sd_bus_call_method(connection.bus(), serviceName, objectPath, interfaceName, "GetCapabilities",
                                     &error.error, &reply.message, "");
    if (r < 0) return Support::failure("no notification server answers: " + error.text(r));
    char** strings = nullptr;
    if (sd_bus_message_read_strv(reply.message, &strings) < 0) {
        return Support::failure(std::string("the notification server's capabilities cannot be read"));
    }
    std::vector<std::string> capabilities;
    // sd-bus hands over both the array and its strings, so each string is copied, then freed, and
    // the array goes last. A null array gives an empty list.
    for (char** each = strings; each && *each; ++each) {
        capabilities.emplace_back(*each);
        std::free(*each);
    }
    std::free(strings);
    return capabilities;
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(std::optional<std::string> busAddress)
    : busAddress_(std::move(busAddress))
{
}

Support::Result<std::vector<std::string>, std::string> FreedesktopNotifications::capabilities()
{
    std::lock_guard lock(mutex_);
    auto connection = SessionBus::open(busAddress_);
    if (!connection.ok()) return Support::failure(connection.error());
    return askCapabilities(**connection);
}

NotificationAuthorization FreedesktopNotifications::authorizationStatus()
{
    // Any failure reads as denied, including a bus that cannot be opened. No lock is taken here,
    // since capabilities() takes it.
    return capabilities().ok() ? NotificationAuthorization::authorized : NotificationAuthorization::denied;
}

Support::Result<bool, std::string> FreedesktopNotifications::requestAuthorization()
{
    // Asks the user nothing and does not fail: without a server the result is a successful false.
    return authorizationStatus() == NotificationAuthorization::authorized;
}

// Goes through the input once, so the ampersands it adds are not escaped again: a<b & c becomes
// a&lt;b &amp; c.
std::string FreedesktopNotifications::escapedBody(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped.push_back(c);
        }
    }
    return escaped;
}

Support::Result<void, std::string> FreedesktopNotifications::add(const NotificationRequest& request)
{
    std::lock_guard lock(mutex_);
    auto opened = SessionBus::open(busAddress_);
    if (!opened.ok()) return Support::failure(opened.error());
    SessionBus& connection = **opened;
    // Uses the connection already open and the lock already held, where capabilities() would take
    // both anew.
    auto capabilities = askCapabilities(connection);
    if (!capabilities.ok()) return Support::failure(capabilities.error());
    // A server without this capability shows the body literally, so escaping would put &amp; on
    // the screen.
    const bool readsMarkup = std::find(capabilities->begin(), capabilities->end(), "body-markup") != capabilities->end();
    const std::string body = readsMarkup ? escapedBody(request.body) : request.body;

    BusMessage call;
    // From here each step runs only while r is not negative, so the first error survives to the
    // single check below.
    int r = sd_bus_message_new_method_call(connection.bus(), &call.message, serviceName, objectPath, interfaceName,
                                           "Notify");
    if (r >= 0) {
        // The arguments must match the signature in type and order, as the compiler does not check
        // them. The 0 after the name replaces no earlier notification; the last 0 is the length of
        // an empty action list.
        r = sd_bus_message_append(call.message, "susssas", "Pelloran", std::uint32_t{0}, "pelloran",
                                  request.title.c_str(), body.c_str(), 0);
    }
    // Hints: the desktop entry that owns the notification, and the sound.
    if (r >= 0) r = sd_bus_message_open_container(call.message, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(call.message, "{sv}", "desktop-entry", "s", "pelloran");
    if (r >= 0 && !request.playsSound) r = sd_bus_message_append(call.message, "{sv}", "suppress-sound", "b", 1);
    if (r >= 0) r = sd_bus_message_close_container(call.message);
    // -1 leaves the time on screen to the server.
    if (r >= 0) r = sd_bus_message_append(call.message, "i", std::int32_t{-1});
    if (r < 0) return Support::failure(std::string("cannot build the notification: ") + std::strerror(-r));

    BusError error;
    BusMessage reply;
    // A timeout of 0 means sd-bus's default. The reply, which holds the notification's id, is
    // dropped.
    r = sd_bus_call(connection.bus(), call.message, 0, &error.error, &reply.message);
    if (r < 0) return Support::failure("the notification server refused the notification: " + error.text(r));
    return {};
}

} // namespace Platform
