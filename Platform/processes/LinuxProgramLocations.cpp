/*
 * Tells from a process's path and user whose program it is and which application it belongs to.
 * The desktop entries in applications_ are asked first; fixed rules for /snap/ and /opt/ cover
 * paths they do not know. Those rules only compare text and never look at the disk.
 */
#include "Platform/processes/LinuxProgramLocations.h"

namespace Platform {

namespace {

// The snap's name and what follows it, for a path inside a snap: "/snap/<name>/…".
std::optional<std::string_view> snapName(std::string_view path)
{
    constexpr std::string_view snaps = "/snap/";
    if (!path.starts_with(snaps)) return std::nullopt;
    const std::string_view rest = path.substr(snaps.size());
    const std::size_t slash = rest.find('/');
    // The name must not be empty and something must follow it: "/snap/editor/12/bin/editor" gives
    // "editor", while "/snap/editor/" and "/snap//x" give nothing.
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == rest.size()) return std::nullopt;
    return rest.substr(0, slash);
}

// The snaps that carry the system: snapd itself and the base snaps.
bool isSystemSnap(std::string_view name)
{
    if (name == "snapd" || name == "bare" || name == "bin") return true;
    if (!name.starts_with("core")) return false;
    // Only digits may follow "core": "core" and "core22" pass, an application snap such as
    // "corekit" does not.
    for (const char c : name.substr(4)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

} // namespace

LinuxProgramLocations::LinuxProgramLocations(DesktopApplications applications, std::uint32_t desktopUser)
    : applications_(std::move(applications)), desktopUser_(desktopUser)
{
}

bool LinuxProgramLocations::isSystemPath(std::string_view) const { return false; }

bool LinuxProgramLocations::isSystemUser(std::optional<std::uint32_t> user) const
{
    // An unknown user does not count as the system's. With desktop user 1000, user 0 gives true.
    return user.has_value() && *user != desktopUser_;
}

std::optional<std::string> LinuxProgramLocations::applicationOf(std::string_view path) const
{
    if (auto application = applications_.applicationOf(path)) return application;
    if (const auto snap = snapName(path); snap && !isSystemSnap(*snap)) {
        return std::string("/snap/").append(*snap);
    }
    constexpr std::string_view opt = "/opt/";
    if (path.starts_with(opt)) {
        const std::string_view rest = path.substr(opt.size());
        const std::size_t slash = rest.find('/');
        if (slash != std::string_view::npos && slash > 0 && slash + 1 < rest.size()) {
            // For "/opt/tool/bin/run" the slash is at 4 in the rest, so the first 5 + 4 characters
            // stay: "/opt/tool".
            return std::string(path.substr(0, opt.size() + slash));
        }
    }
    return std::nullopt;
}

bool LinuxProgramLocations::isSystemApplication(std::string_view path) const
{
    return applications_.applicationOf(path).has_value();
}

std::optional<std::string> LinuxProgramLocations::applicationName(std::string_view applicationPath) const
{
    return applications_.nameOf(applicationPath);
}

bool LinuxProgramLocations::isWebContent(std::string_view path) const
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view file = path.substr(slash + 1);
    if (!file.starts_with("WebKit") || !file.ends_with("Process")) return false;
    const std::string_view folders = path.substr(0, slash + 1);
    // The slash in front ties the match to the start of a folder's name.
    return folders.find("/webkit2gtk-") != std::string_view::npos || folders.find("/webkitgtk-") != std::string_view::npos;
}

} // namespace Platform
