/*
 * Folds timed reads one at a time into a running result and its region map. Each recorded read
 * first updates progress and timing. A success then adds to its region's byte and second totals,
 * from which the map's speed is recomputed, while a failure is counted and marks the region
 * unreadable. The return value tells the caller whether to go on.
 */
#include "DriveKit/scan/Tally.h"

#include "Support/Numbers.h"

#include <algorithm>

namespace DriveKit::SurfaceScan {

using Support::Numbers::saturatingAdd;

Tally::Tally(Mode mode, std::uint64_t totalBlocks, std::int64_t blockSize, std::int64_t readsPlanned,
             std::int64_t regions)
    : result_(mode)
{
    result_.totalBlocks = totalBlocks;
    result_.blockSize = blockSize;
    result_.readsPlanned = readsPlanned;
    result_.map = ScanMap(readsPlanned, regions);
    // Sized from the map, which may hold fewer regions than asked for, so both arrays match its
    // indexes.
    regionBytes_.assign(static_cast<std::size_t>(result_.map->count()), 0);
    regionSeconds_.assign(static_cast<std::size_t>(result_.map->count()), 0.0);
}

void Tally::elapsed(double seconds) { result_.seconds = Support::Numbers::finite(seconds); }

bool Tally::record(std::int64_t read, std::uint64_t lba, std::optional<std::int64_t> bytes, double readSeconds)
{
    const auto region = result_.map ? result_.map->regionOfRead(read) : 0;
    // Read 4 makes this 5; a lower number arriving later never takes it back.
    result_.readsDone = std::max(result_.readsDone, saturatingAdd(read, std::int64_t{1}));
    // Every figure kept is finite, so that the result can always be stored and read back.
    const double seconds = Support::Numbers::finite(readSeconds);
    const double milliseconds = Support::Numbers::finite(seconds * 1000.0);
    // Read 0 stays out of the slowest time, but its bytes and seconds still count towards its
    // region's speed.
    if (isWarmUp(read)) result_.warmUpMs = milliseconds;
    else result_.slowestMs = std::max(result_.slowestMs, milliseconds);

    const bool inArrays = region >= 0 && static_cast<std::size_t>(region) < regionBytes_.size();
    if (bytes) {
        failuresInARow_ = 0;
        const auto count = static_cast<std::uint64_t>(std::max<std::int64_t>(*bytes, 0));
        result_.bytesRead = saturatingAdd(result_.bytesRead, count);
        const bool slow = milliseconds > slowMilliseconds && !isWarmUp(read);
        if (slow) result_.slowReads = saturatingAdd(result_.slowReads, std::int64_t{1});
        std::optional<double> speed;
        if (inArrays) {
            const auto index = static_cast<std::size_t>(region);
            regionBytes_[index] = saturatingAdd(regionBytes_[index], count);
            regionSeconds_[index] = Support::Numbers::finite(regionSeconds_[index] + seconds);
            if (regionSeconds_[index] > 0) {
                // Total bytes over total time, in units of a million bytes per second: 1,000,000
                // bytes in 0.01 s and again in 0.03 s give 50, not the mean of the two speeds.
                speed = static_cast<double>(regionBytes_[index]) / regionSeconds_[index] / 1e6;
            }
        }
        if (result_.map) result_.map->mark(region, slow ? ScanMap::State::slow : ScanMap::State::fine, speed);
        return true;
    }

    result_.failedReads = saturatingAdd(result_.failedReads, std::int64_t{1});
    // The list is capped, but the failure count above goes on.
    if (result_.unreadable.size() < Result::maxStoredUnreadable) result_.unreadable.push_back(lba);
    if (result_.map) result_.map->mark(region, ScanMap::State::unreadable, std::nullopt);
    failuresInARow_ = saturatingAdd(failuresInARow_, std::int64_t{1});
    // The eighth failure in a row is fully recorded before this turns false; a success in between
    // restarts the count.
    return failuresInARow_ < failuresBeforeGivingUp;
}

} // namespace DriveKit::SurfaceScan
