/*
 * Sorts macOS programs by path text alone, without looking at the disk: system folders and system
 * applications by prefix, an application by its ".app" folder, web content by the framework
 * folders in the path.
 */
#include "Platform/processes/MacProgramLocations.h"

#include <array>

namespace Platform {

namespace {

constexpr std::array<std::string_view, 10> macSystemPrefixes{
    "/System/",
    "/usr/bin/",
    "/usr/sbin/",
    "/usr/libexec/",
    "/usr/lib/",
    "/bin/",
    "/sbin/",
    "/Library/Apple/",
    "/private/var/db/",
    "/Library/Developer/CoreSimulator/Volumes/",
};

// These also lie under "/System/", so isSystemPath is true for them too; only isSystemApplication
// tells them from the rest of the system.
constexpr std::array<std::string_view, 3> systemApplicationLocations{
    "/System/Applications/",
    "/System/Volumes/Preboot/Cryptexes/App/System/Applications/",
    "/System/Library/CoreServices/Finder.app/",
};

bool startsWithAny(std::string_view path, const auto& prefixes)
{
    for (const std::string_view prefix : prefixes) {
        if (path.starts_with(prefix)) return true;
    }
    return false;
}

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool MacProgramLocations::isSystemPath(std::string_view path) const { return startsWithAny(path, macSystemPrefixes); }

std::optional<std::string> MacProgramLocations::applicationOf(std::string_view path) const
{
    constexpr std::string_view marker = ".app/";
    // Scanning from the left finds the outermost bundle, so a helper counts towards the
    // application that holds it: "/Applications/A.app/Contents/B.app/Contents/MacOS/B" gives
    // "/Applications/A.app". Case is ignored in the comparison, but the result keeps the path's
    // own spelling.
    for (std::size_t at = 0; at + marker.size() <= path.size(); ++at) {
        bool matches = true;
        for (std::size_t i = 0; i < marker.size() && matches; ++i) matches = lowered(path[at + i]) == marker[i];
        if (matches) return std::string(path.substr(0, at + marker.size() - 1)); // up to ".app", without the slash
    }
    return std::nullopt;
}

bool MacProgramLocations::isSystemApplication(std::string_view path) const
{
    return startsWithAny(path, systemApplicationLocations);
}

bool MacProgramLocations::isWebContent(std::string_view path) const
{
    return path.find("/WebKit.framework/") != std::string_view::npos &&
           path.find("/XPCServices/") != std::string_view::npos;
}

} // namespace Platform
