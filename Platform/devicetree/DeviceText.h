#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Text that a device or the kernel supplies (models, labels, vendor names) made
// safe to carry: invalid UTF-8 becomes U+FFFD, tabs and line breaks become
// spaces, other control characters are dropped, and spaces at both ends are
// removed. The result is still plain text to
// be shown as such, never markup or a format.
std::string plainDeviceText(std::string_view raw);
// The same for a value that may be missing: nothing when it is, or when
// nothing is left of it.
std::optional<std::string> nonEmptyDeviceText(const std::optional<std::string>& raw);

// Undoes the "\xNN" escapes udev writes into its *_ENC values ("My\x20Disk").
std::string decodeUdevEscapes(std::string_view encoded);

// Undoes the "\ooo" escapes the kernel writes for space, tab, line feed and
// backslash in /proc/self/mountinfo and /proc/swaps.
std::string decodeOctalEscapes(std::string_view field);

} // namespace Platform
