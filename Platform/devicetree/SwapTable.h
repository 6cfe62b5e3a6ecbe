#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The active swap areas of /proc/swaps.
class SwapTable {
public:
    struct Area {
        std::string path;        // "/dev/sda3", "/dev/dm-2", "/swapfile"; escapes undone
        bool isPartition = false; // a block device rather than a file
    };

    // Reads /proc/swaps text: the header line and lines without a path and a
    // type are skipped.
    static SwapTable parse(std::string_view text);

    const std::vector<Area>& areas() const { return areas_; }

private:
    std::vector<Area> areas_;
};

} // namespace Platform
