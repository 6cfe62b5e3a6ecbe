#pragma once

#include "DriveKit/scan/ReadBuffer.h"
#include "DriveKit/scan/Reads.h"
#include "DriveKit/scan/Spot.h"
#include "DriveKit/smart/scsi/SCSIDrive.h"
#include "Support/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace DriveKit::SurfaceScan {

// The time-out the scan gives each read while it negotiates.
inline constexpr double firstReadTimeout = 30.0;
// The time all of negotiation's reads may take together. Reads that fail
// at once cost next to nothing; an enclosure that lets read after read wait
// out its time-out has, for the scan, stopped answering once this has passed
// (a spinning-up drive still gets its whole first-read time-out).
inline constexpr double negotiationLimit = 60.0;

// A way of reading that worked, and where.
struct Negotiated {
    // The read at block 0, which the scan counts as its read 0 instead of reading it again.
    struct FirstRead {
        std::int64_t bytes = 0;
        double seconds = 0;
        bool operator==(const FirstRead&) const = default;
    };

    Reads reads;
    Spot spot;                       // known to read: the scan's first known-good spot
    std::optional<FirstRead> first;  // only when the spot starts at block 0

    bool operator==(const Negotiated&) const = default;
};

// What negotiation came to.
struct Negotiation {
    enum class Outcome {
        found,            // `negotiated` returned the bytes asked for
        stoppedAnswering, // the drive stopped answering while `stalledOn` was tried
        refused,          // nothing returned the bytes asked for, and the drive still answers
        cancelled,        // the caller asked to stop
    };

    Outcome outcome = Outcome::refused;
    std::optional<Negotiated> negotiated;
    std::optional<Reads> stalledOn;

    static Negotiation found(Negotiated negotiated) { return {Outcome::found, std::move(negotiated), std::nullopt}; }
    static Negotiation stoppedAnswering(Reads reads) { return {Outcome::stoppedAnswering, std::nullopt, reads}; }
    static Negotiation refused() { return {}; }
    static Negotiation cancelled() { return {Outcome::cancelled, std::nullopt, std::nullopt}; }

    bool operator==(const Negotiation&) const = default;
};

// What bounds a negotiation besides its ways and spots.
struct NegotiationLimits {
    double readTimeoutSeconds = firstReadTimeout; // each read's time-out
    double totalSeconds = negotiationLimit;       // all reads together; each read gets at most what is left
    std::function<bool()> shouldStop;             // asked before every read and after every failed one
};

// Where to try a way of reading: block 0, the middle and the start of the last
// whole chunk, without repeats; block 0 alone for a drive of one chunk or less.
std::vector<std::uint64_t> askedAt(std::uint64_t totalBlocks, std::uint64_t chunkBlocks);

// Tries each way of `Reads::order` at each spot of `askedAt`, one command at a
// time, and keeps the first read that returns exactly the bytes asked for.
// Lines go to the drive's log. A failed read after which the drive says it
// stopped answering ends everything, and so does the end of the time all
// reads may take together (the enclosure then counts as stopped answering
// the way last tried) or a stop asked for. The clock times the reads.
Negotiation negotiate(SCSIDrive& drive, std::uint64_t totalBlocks, std::int64_t blockSize,
                      std::optional<std::int64_t> maxBytes, const NegotiationLimits& limits, Support::Clock& clock,
                      ReadBuffer& buffer);
Negotiation negotiate(SCSIDrive& drive, std::uint64_t totalBlocks, std::int64_t blockSize,
                      std::optional<std::int64_t> maxBytes, double timeoutSeconds, Support::Clock& clock,
                      ReadBuffer& buffer);
Negotiation negotiate(SCSIDrive& drive, std::uint64_t totalBlocks, std::int64_t blockSize,
                      std::optional<std::int64_t> maxBytes, double timeoutSeconds,
                      Support::Clock& clock = Support::SystemClock::shared());

} // namespace DriveKit::SurfaceScan
