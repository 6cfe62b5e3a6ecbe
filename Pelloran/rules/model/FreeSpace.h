#pragma once

#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {
class FileSystemSpace;
}

namespace Pelloran {

// Free and total bytes of a volume.
struct FreeSpace {
    std::int64_t free = 0;  // bytes
    std::int64_t total = 0; // bytes

    // The space of the volume mounted at the path: the volume's own figures
    // (available without purgeable space) when both are 1 or more, else
    // statfs's blocks an unprivileged user may fill and all blocks, each
    // times the block size; nothing when neither answers, statfs counts no
    // block, or a product does not fit a signed 64-bit byte count. A full
    // volume (available 0) is thus measured by statfs, which may give 0 free.
    static std::optional<FreeSpace> measure(const Platform::FileSystemSpace& fileSystems, std::string_view mountPoint);

    // What the free figure counts, for the tooltip of a drive's free space.
    // Made once, in the language of that moment, and kept.
    static const std::string& explanation();

    // {"free", "total"}, both required.
    nlohmann::json toJson() const;
    static Support::Result<FreeSpace, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const FreeSpace&) const = default;
};

} // namespace Pelloran

template <>
struct std::hash<Pelloran::FreeSpace> {
    std::size_t operator()(const Pelloran::FreeSpace& space) const noexcept;
};
