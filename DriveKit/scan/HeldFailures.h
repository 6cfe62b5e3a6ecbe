#pragma once

#include "DriveKit/scan/Tally.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DriveKit::SurfaceScan {

// Failed reads not counted yet: a read that fails may be the drive's fault or
// the enclosure's, and only a later read that works (or a known-good spot that
// still reads) says the enclosure still answers.
class HeldFailures {
public:
    struct Read {
        std::int64_t read = 0;  // the read number
        std::uint64_t lba = 0;  // the block to record as unreadable
        double seconds = 0;     // how long the read took, piece re-reads included
        bool answered = false;  // the drive answered it with an error, so the enclosure still answered then
        bool operator==(const Read&) const = default;
    };

    void hold(std::int64_t read, std::uint64_t lba, double seconds, bool answered = false)
    {
        reads_.push_back(Read{read, lba, seconds, answered});
    }
    std::size_t count() const { return reads_.size(); }
    bool isEmpty() const { return reads_.empty(); }
    const std::vector<Read>& reads() const { return reads_; }
    // Drops them uncounted.
    void forget() { reads_.clear(); }
    // Records each as a failed read, in the order held, then empties the list.
    void countInto(Tally& tally);
    // Records, in the order held, the reads up to the last one the drive
    // answered (each earlier one is confirmed by that later answer) and drops
    // the ones after it, which no answer followed; empties the list and gives
    // how many it recorded.
    std::size_t countConfirmedInto(Tally& tally);

private:
    std::vector<Read> reads_;
};

} // namespace DriveKit::SurfaceScan
