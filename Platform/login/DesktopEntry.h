#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Desktop entries (the freedesktop .desktop files) that start the application.
namespace Platform::DesktopEntry {

// The value of an Exec key for a program and its arguments: each argument
// quoted where the desktop-entry rules ask for it, literal percent signs
// doubled, and the whole escaped as a string value. `fieldCode` ("%u") is
// appended unquoted. Nothing when an argument holds a control character,
// which an Exec line cannot carry.
std::optional<std::string> execValue(const std::vector<std::string>& arguments, std::string_view fieldCode = {});

// A whole entry of type Application named "Pelloran". Extra lines ("Key=value")
// follow the standard ones.
std::string applicationEntry(const std::string& exec, const std::vector<std::string>& extraLines);

} // namespace Platform::DesktopEntry
