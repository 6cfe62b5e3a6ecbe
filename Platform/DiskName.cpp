/*
 * Checks length first, then every character, so "sda1" passes while "../sda" and "SDA" fail.
 */
#include "Platform/DiskName.h"

#include <algorithm>

namespace Platform::DiskName {

bool isPlain(std::string_view name)
{
    if (name.empty() || name.size() > 32) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

} // namespace Platform::DiskName
