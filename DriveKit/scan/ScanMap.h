#pragma once

#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace DriveKit {

// A surface scan's picture of a drive: a fixed number of regions, each with
// the worst outcome of the reads that fell into it and their average speed.
// A scan of at most `defaultRegions` reads has one region per read; a longer
// one gathers consecutive reads into each region.
//
// Every operation guards each array by its own length and never divides by a
// zero or negative `readsPlanned`, so a stored map of any shape is safe to ask.
struct ScanMap {
    enum class State : std::uint8_t {
        notRead = 0,    // no read of the region has been recorded
        fine = 1,       // every recorded read worked and none was slow
        slow = 2,       // a read took over the tally's slow threshold
        unreadable = 3, // a read failed
    };
    static constexpr std::array<State, 4> allStates{State::notRead, State::fine, State::slow, State::unreadable};
    // The state of a raw value; nothing above 3.
    static std::optional<State> stateFromRaw(std::int64_t raw);

    // The half-open byte range [lower, upper) a region covers.
    struct ByteRange {
        std::uint64_t lower = 0;
        std::uint64_t upper = 0;
        bool operator==(const ByteRange&) const = default;
    };

    static constexpr std::int64_t defaultRegions = 2048;

    std::int64_t readsPlanned = 0;     // reads the scan planned, numbered 0 … readsPlanned − 1
    std::vector<std::uint8_t> states;  // one State raw value per region
    std::vector<std::uint16_t> mbps;   // one speed per region, whole 10^6 bytes per second; 0 = none

    ScanMap() = default;
    // readsPlanned raised to 0; min(readsPlanned, regions) regions (none for
    // negative regions), all not read, speed 0.
    ScanMap(std::int64_t readsPlanned, std::int64_t regions);

    std::int64_t count() const { return static_cast<std::int64_t>(states.size()); }
    // notRead outside the map and for a stored raw value above 3.
    State state(std::int64_t region) const;
    // 0 outside the speeds array.
    std::int64_t speed(std::int64_t region) const;
    // ⌊read × count ÷ readsPlanned⌋ clamped to the regions; 0 for an empty map
    // or one that planned no reads.
    std::int64_t regionOfRead(std::int64_t read) const;
    // An even share of a drive of totalBytes; the last region ends exactly at
    // totalBytes; empty outside the map.
    ByteRange byteRange(std::int64_t region, std::uint64_t totalBytes) const;
    // How many regions are in each state; only states that occur have an entry.
    std::map<State, std::int64_t> tally() const;
    // Records a read's outcome: the state only rises; a speed, when given, is
    // rounded half away from zero, clamped to 0 … 65535 and replaces the stored one.
    void mark(std::int64_t region, State state, std::optional<double> megabytesPerSecond);

    nlohmann::json toJson() const;
    // Reads the three keys; the arrays' lengths and states are taken as stored.
    static Support::Result<ScanMap, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const ScanMap&) const = default;
};

} // namespace DriveKit
