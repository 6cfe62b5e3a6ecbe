/*
 * Parses a sysfs device name into bus and ports, then packs those into one integer. Parsing checks
 * only the form; the range limits are applied when packing, so a parsed location can still have
 * the id 0.
 */
#include "Platform/devicetree/UsbLocation.h"

namespace Platform {

namespace {

std::optional<int> smallNumber(std::string_view text)
{
    // Three digits at most keep the value within 999, so the int cannot overflow.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<UsbLocation> UsbLocation::fromDeviceName(std::string_view name)
{
    const auto dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto bus = smallNumber(name.substr(0, dash));
    if (!bus) return std::nullopt;
    UsbLocation location;
    location.bus = *bus;
    std::string_view rest = name.substr(dash + 1);
    while (true) {
        const auto dot = rest.find('.');
        const auto port = smallNumber(rest.substr(0, dot));
        // This also turns away interfaces: "2-1:1.0" is cut at the dot into "1:1", whose colon is
        // no digit.
        if (!port) return std::nullopt;
        location.ports.push_back(*port);
        if (dot == std::string_view::npos) break;
        rest = rest.substr(dot + 1);
        if (location.ports.size() > 16) return std::nullopt;
    }
    return location;
}

std::int64_t UsbLocation::locationID() const
{
    if (bus < 1 || bus > 255 || ports.empty() || ports.size() > 6) return 0;
    // Widened before shifting, since a shift by 48 would not fit an int. Six ports use shifts 40
    // down to 0.
    std::int64_t id = static_cast<std::int64_t>(bus) << 48;
    int shift = 40;
    for (const int port : ports) {
        if (port < 1 || port > 255) return 0;
        id |= static_cast<std::int64_t>(port) << shift;
        shift -= 8;
    }
    return id;
}

} // namespace Platform
