/*
 * Finds the problem regions of a scan, groups and links them, and gives them places in the ring.
 * The grouping functions keep no state, and links relies on the ascending order that items
 * returns. ScanOrbit holds what lasts: place and merge both add to quiet, which place consults
 * when it looks for room.
 */
#include "Pelloran/views/globe/ScanOrbit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Pelloran {

namespace ScanOrbitItems {

namespace {

// At least 1, so direct neighbours still group on small maps where 3 % rounds down to 0.
std::int64_t nearOf(std::int64_t count) { return std::max<std::int64_t>(1, count * 3 / 100); }
std::int64_t spanOf(std::int64_t count) { return std::max<std::int64_t>(count * 6 / 100, nearOf(count)); }

} // namespace

std::vector<Item> items(std::vector<std::int64_t> problems, std::int64_t count)
{
    const std::int64_t near = nearOf(count);
    const std::int64_t span = spanOf(count);
    std::sort(problems.begin(), problems.end());
    std::vector<std::vector<std::int64_t>> groups;
    for (const auto index : problems) {
        if (!groups.empty()) {
            auto& open = groups.back();
            // The span limit stops a chain of short gaps from growing without end: with 1000
            // regions, 10, 35 and 60 group, but 80 starts anew because 80 − 10 exceeds 60.
            if (index - open.back() <= near && index - open.front() <= span) {
                open.push_back(index);
                continue;
            }
        }
        groups.push_back({index});
    }
    std::vector<Item> result;
    for (const auto& group : groups) {
        if (group.size() >= 5) {
            result.push_back(Item{group.front(), group.back(), group});
        } else {
            for (const auto member : group) result.push_back(Item{member, member, {member}});
        }
    }
    return result;
}

std::vector<std::pair<std::int64_t, std::int64_t>> links(const std::vector<Item>& items, std::int64_t count)
{
    const std::int64_t near = nearOf(count);
    std::vector<std::pair<std::int64_t, std::int64_t>> result;
    for (std::size_t i = 1; i < items.size(); ++i) {
        // The gap runs from the end of one item to the start of the next: with 1000 regions,
        // 100–160 and 185 are 25 apart and give the pair (100, 185).
        if (items[i].first - items[i - 1].last <= near) result.emplace_back(items[i - 1].first, items[i].first);
    }
    return result;
}

std::int64_t referenceSpeed(const DriveKit::ScanMap& map)
{
    std::vector<std::int64_t> speeds;
    for (std::int64_t region = 0; region < map.count(); ++region) {
        if (map.state(region) == DriveKit::ScanMap::State::notRead) continue;
        const auto speed = map.speed(region);
        if (speed != 0) speeds.push_back(speed);
    }
    if (speeds.empty()) return 0;
    std::sort(speeds.begin(), speeds.end());
    const auto n = static_cast<std::int64_t>(speeds.size());
    // With 20 speeds this picks index 18, the second fastest, so a single outlier does not set the
    // scale.
    return speeds[static_cast<std::size_t>(std::min(n - 1, n * 9 / 10))];
}

std::vector<std::int64_t> problems(const DriveKit::ScanMap& map)
{
    std::vector<std::int64_t> result;
    for (std::int64_t region = 0; region < map.count(); ++region) {
        const auto state = map.state(region);
        if (state == DriveKit::ScanMap::State::slow || state == DriveKit::ScanMap::State::unreadable) result.push_back(region);
    }
    return result;
}

} // namespace ScanOrbitItems

void ScanOrbit::place(std::int64_t region, double angle, std::optional<double> thrownAt, std::optional<std::int64_t> donor)
{
    if (places.count(region) > 0) return;
    const double thrown = thrownAt.value_or(-std::numeric_limits<double>::infinity());
    if (donor) {
        // A donor without a place is ignored, and the region then seeks a spot of its own.
        if (const auto found = places.find(*donor); found != places.end()) {
            places[region] = Slot{found->second.angle, found->second.share, thrown};
            quiet.insert(region);
            return;
        }
    }
    // Spreads the distances by region number, the same on each run: region 7 gives 55433, then 33,
    // and a share of 0.9098.
    const auto h = static_cast<std::int64_t>(static_cast<std::uint64_t>(region) * 7919u);
    const double share = 0.89 + 0.06 * static_cast<double>(h % 100) / 100.0;
    double at = angle;
    // 57 steps of 0.11 rad make 6.27, just under a full turn; if the whole ring is crowded, the
    // last angle is taken anyway.
    for (int pass = 0; pass < 57; ++pass) {
        const bool crowded = std::any_of(places.begin(), places.end(), [&](const auto& entry) {
            if (quiet.count(entry.first) > 0) return false;
            // Wraps the difference into −π…π, so 0.02 and 6.27 count as close.
            const double difference = std::atan2(std::sin(entry.second.angle - at), std::cos(entry.second.angle - at));
            return std::abs(difference) < 0.09 && std::abs(entry.second.share - share) < 0.05;
        });
        if (crowded) at += 0.11;
    }
    places[region] = Slot{at, share, thrown};
}

void ScanOrbit::merge(std::int64_t region, const std::vector<std::int64_t>& members, std::optional<double> at)
{
    if (merged.count(region) > 0) return;
    merged[region] = at.value_or(-std::numeric_limits<double>::infinity());
    for (const auto member : members) {
        // The first region stays out of quiet, so its slot keeps the glow's spot taken.
        if (member != region) quiet.insert(member);
    }
}

} // namespace Pelloran
