/*
 * Finds which volumes were mounted or unmounted by turning two mount table readings into sets of
 * disk name and mount point and taking the difference both ways. Table order and repeated entries
 * therefore don't affect the result. A second function reads a mount's kernel name and has a
 * signature that a namer can wrap.
 */
#include "Platform/diskarb/MountChanges.h"

#include "Platform/DiskName.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

namespace Platform {

namespace {

std::set<std::pair<std::string, std::string>> volumes(const MountTable& table, const VolumeNamer& nameOf)
{
    std::set<std::pair<std::string, std::string>> found;
    for (const auto& mount : table.mounts()) {
        if (mount.root != "/") continue;
        if (auto name = nameOf(mount)) found.emplace(std::move(*name), mount.mountPoint);
    }
    return found;
}

} // namespace

std::vector<MountChange> mountChanges(const MountTable& before, const MountTable& after, const VolumeNamer& nameOf)
{
    const auto was = volumes(before, nameOf);
    const auto now = volumes(after, nameOf);
    std::vector<MountChange> changes;
    for (const auto& [name, point] : was) {
        // A volume that moved shows up in both loops: sdb1 going from /a to /b gives an unmount of
        // /a, then a mount of /b.
        if (!now.count({name, point})) changes.push_back(MountChange{false, {name, point}});
    }
    for (const auto& [name, point] : now) {
        if (!was.count({name, point})) changes.push_back(MountChange{true, {name, point}});
    }
    return changes;
}

std::optional<std::string> kernelVolumeName(const MountTable::Mount& mount, const std::string& sys)
{
    if (mount.major != 0) {
        std::error_code error;
        const auto link = std::filesystem::path(sys) / "dev" / "block" /
                          (std::to_string(mount.major) + ":" + std::to_string(mount.minor));
        const auto target = std::filesystem::read_symlink(link, error);
        if (!error) {
            const auto name = target.filename().string();
            // A link that resolves settles the answer: a name that isn't plain gives nothing,
            // without trying the source.
            return DiskName::isPlain(name) ? std::optional<std::string>(name) : std::nullopt;
        }
    }
    constexpr std::string_view dev = "/dev/";
    if (mount.source.rfind(dev, 0) == 0) {
        const auto name = mount.source.substr(dev.size());
        if (DiskName::isPlain(name)) return name;
    }
    return std::nullopt;
}

} // namespace Platform
