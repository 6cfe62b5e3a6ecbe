#pragma once

#include <string_view>

namespace Platform::DiskName {

// The one rule for a disk name that came from outside (an argument, a link,
// a file, a device event) before any /dev or /sys path, or an object path,
// is built from it: 1 to 32 characters, each a–z or 0–9. Drive-level code
// asks it through `DriveKit::DriveNameCheck`.
bool isPlain(std::string_view name);

} // namespace Platform::DiskName
