/*
 * Answers mount questions from the text of a path alone, so a path need not exist. The kind picked
 * from the machine selects the rule, and the Linux rules rest on the component-wise comparison in
 * lies().
 */
#include "Platform/MountConventions.h"

#include "Platform/Machine.h"

namespace Platform {

MountConventions MountConventions::of(const Machine& machine)
{
    return machine.isSimulated() ? mac() : host();
}

bool MountConventions::lies(std::string_view path, std::string_view mountPoint)
{
    if (mountPoint.empty() || path.empty()) return false;
    while (mountPoint.size() > 1 && mountPoint.back() == '/') mountPoint.remove_suffix(1);
    if (mountPoint == "/") return path.front() == '/';
    if (!path.starts_with(mountPoint)) return false;
    // Under "/mnt", "/mnt/usb" has '/' at index 4 and matches; "/mntx" has 'x' there and does not.
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

// On Linux "/mnt" and "/media" themselves count, but "/run/media/" is 11 characters long and needs
// something after it.
bool MountConventions::isUserVolume(std::string_view mountPoint) const
{
    switch (kind_) {
    case Kind::mac:
        return mountPoint.starts_with("/Volumes/");
    case Kind::linux:
        // udisks mounts under /media/<user> or /run/media/<user>; people mount by
        // hand at /mnt or below it.
        return lies(mountPoint, "/mnt") || lies(mountPoint, "/media") ||
               (mountPoint.starts_with("/run/media/") && mountPoint.size() > 11);
    }
    return false;
}

bool MountConventions::isBootVolume(std::string_view mountPoint) const { return mountPoint == "/"; }

std::string_view MountConventions::startupDataVolume() const
{
    switch (kind_) {
    case Kind::mac: return "/System/Volumes/Data";
    case Kind::linux: return "/";
    }
    return "/";
}

} // namespace Platform
