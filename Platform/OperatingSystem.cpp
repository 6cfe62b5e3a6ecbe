/*
 * Decides the USB hand-over from the major version in a simulated machine's section. The host, and
 * a simulated machine without the section or the key, keep the struct's default, while a section
 * or value of the wrong type is refused.
 */
#include "Platform/OperatingSystem.h"

#include "Platform/Machine.h"

#include <charconv>
#include <string>
#include <string_view>

namespace Platform {

Support::Result<OperatingSystem, std::string> OperatingSystem::of(const Machine& machine)
{
    OperatingSystem system;
    const auto* simulated = machine.simulatedMachine();
    if (!simulated) return system;
    const auto* section = simulated->section("operatingSystem");
    if (!section) return system;
    // The machine file's key of the simulated Mac's system version.
    constexpr std::string_view versionKey = "macOSVersion";
    const auto refused = [&] {
        return Support::failure("operatingSystem." + std::string(versionKey) + " must be a version like \"26.4\"");
    };
    if (!section->is_object()) return refused();
    const auto found = section->find(std::string(versionKey));
    if (found == section->end()) return system;
    if (!found->is_string()) return refused();
    const auto& version = found->get_ref<const std::string&>();
    int major = 0;
    const auto [end, error] = std::from_chars(version.data(), version.data() + version.size(), major);
    // from_chars stops at the first character that is no digit: "26.4" gives 26 with `end` at the
    // '.', and 26 < 27 turns the hand-over off. A number too large for int sets `error`.
    if (error != std::errc() || end == version.data() || major < 10 || (end != version.data() + version.size() && *end != '.')) {
        return refused();
    }
    // After the major number only digits and dots may follow, so "26.4b" is refused.
    for (const char* at = end; at != version.data() + version.size(); ++at) {
        if ((*at < '0' || *at > '9') && *at != '.') return refused();
    }
    system.usbHandOver = major >= firstMacOSWithUSBHandOver;
    return system;
}

} // namespace Platform
