#include "Pelloran/rules/model/VolumeNaming.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Platform/MountConventions.h"
#include "Platform/devicetree/DeviceText.h"

#include <algorithm>

namespace Pelloran::VolumeNaming {

namespace {

// The last part of a mount point ("/Volumes/Work" → "Work"); the path itself when it has none.
std::string lastPathComponent(const std::string& mountPoint)
{
    std::string trimmed = mountPoint;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    if (slash == std::string::npos || slash + 1 == trimmed.size()) return trimmed;
    return trimmed.substr(slash + 1);
}

} // namespace

std::string name(const DriveKit::Volume& volume)
{
    if (volume.name && !volume.name->empty()) return Platform::plainDeviceText(*volume.name);
    if (!volume.mountPoint) return {};
    // Both a Mac and this computer start from "/"; a Mac's is always named.
    if (Platform::MountConventions::host().isBootVolume(*volume.mountPoint)) return text("volume.root");
    return Platform::plainDeviceText(lastPathComponent(*volume.mountPoint));
}

std::vector<std::string> distinct(const std::vector<std::string>& names)
{
    std::vector<std::string> once;
    for (const auto& name : names) {
        if (std::find(once.begin(), once.end(), name) == once.end()) once.push_back(name);
    }
    return once;
}

} // namespace Pelloran::VolumeNaming
