#pragma once

#include "DriveKit/scan/Mode.h"
#include "DriveKit/scan/Reads.h"
#include "DriveKit/scan/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DriveKit::SurfaceScan {

// Turns a stream of timed reads, real or invented, into a `Result` with its
// map: the counters, the unreadable addresses, slow reads, the warm-up time
// and each region's worst state and average speed. One per scan. Every time
// it keeps is finite (NaN counts as 0, an infinity or a product past the
// largest double as that largest number), so its result always stores.
class Tally {
public:
    static constexpr std::int64_t failuresBeforeGivingUp = 8;
    // A successful read that takes longer than this (and is not read 0) is slow.
    static constexpr double slowMilliseconds = 500.0;

    // A result for the mode with totalBlocks, blockSize and readsPlanned as
    // given, and a map of min(readsPlanned, regions) regions.
    Tally(Mode mode, std::uint64_t totalBlocks, std::int64_t blockSize, std::int64_t readsPlanned,
          std::int64_t regions);

    const Result& result() const { return result_; }
    const std::vector<std::uint64_t>& regionBytes() const { return regionBytes_; }
    const std::vector<double>& regionSeconds() const { return regionSeconds_; }

    // Records read number `read` (0 is the warm-up) at `lba`: `bytes` returned,
    // or nothing when it failed, in `seconds`. False once
    // `failuresBeforeGivingUp` reads in a row have failed.
    bool record(std::int64_t read, std::uint64_t lba, std::optional<std::int64_t> bytes, double seconds);

    void stop(std::string why) { result_.stopped = std::move(why); }
    void markCancelled() { result_.cancelled = true; }
    void reads(const Reads& reads) { result_.reads = reads; }
    void elapsed(double seconds);

    static bool isWarmUp(std::int64_t read) { return read == 0; }

private:
    Result result_;
    std::vector<std::uint64_t> regionBytes_;
    std::vector<double> regionSeconds_;
    std::int64_t failuresInARow_ = 0;
};

} // namespace DriveKit::SurfaceScan
