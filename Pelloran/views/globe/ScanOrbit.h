#pragma once

#include "DriveKit/scan/ScanMap.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Pelloran {

// The slow and unreadable regions of a scan grouped for the globe's orbit
// ring: runs of nearby problems of five or more merge into one glow; fewer
// stay single. Pure functions over region indices.
namespace ScanOrbitItems {

struct Item {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::vector<std::int64_t> members; // ascending
    bool operator==(const Item&) const = default;
};

// Groups the problem regions of a map of `count` regions (near = 3 %, span = 6 % of the count).
std::vector<Item> items(std::vector<std::int64_t> problems, std::int64_t count);
// Links between neighbouring items no further apart than `near`, as pairs of their first regions.
std::vector<std::pair<std::int64_t, std::int64_t>> links(const std::vector<Item>& items, std::int64_t count);
// The 90th-percentile speed of the read regions that have one (MB/s); 0 with none.
std::int64_t referenceSpeed(const DriveKit::ScanMap& map);
// Every slow or unreadable region, ascending.
std::vector<std::int64_t> problems(const DriveKit::ScanMap& map);

} // namespace ScanOrbitItems

// The places taken in the orbit ring, by region. Places are taken once and kept.
struct ScanOrbit {
    struct Slot {
        double angle = 0;    // radians around the centre on screen
        double share = 0;    // distance from the centre as a fraction of the outer radius
        double thrownAt = 0; // motion-clock seconds of the throw; −∞ for a place taken without one
    };

    std::map<std::int64_t, Slot> places;
    std::map<std::int64_t, double> merged; // first region of a merged item → when it merged (−∞: from the start)
    std::set<std::int64_t> quiet;          // regions whose slot is their item's; left out when a free place is sought

    // Takes a place for the region near `angle`: the donor's when given and
    // placed, else a free one found by stepping 0.11 rad at a time.
    void place(std::int64_t region, double angle, std::optional<double> thrownAt, std::optional<std::int64_t> donor);
    void merge(std::int64_t region, const std::vector<std::int64_t>& members, std::optional<double> at);
};

} // namespace Pelloran
