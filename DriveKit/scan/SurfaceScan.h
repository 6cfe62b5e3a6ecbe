#pragma once

#include "DriveKit/scan/Mode.h"
#include "DriveKit/scan/ReadBuffer.h"
#include "DriveKit/scan/Reads.h"
#include "DriveKit/scan/Result.h"
#include "DriveKit/scan/Spot.h"
#include "DriveKit/smart/scsi/SCSIDrive.h"
#include "Support/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>

// The surface scan: reads a drive chunk by chunk, times every read and maps
// slow and unreadable regions, telling a drive that cannot read a region from
// an enclosure that has stopped answering (which says nothing about the drive).
namespace DriveKit::SurfaceScan {

// A quick scan reads at most this many chunks, spread evenly over the drive.
inline constexpr std::int64_t quickReads = 2048;
// An unreadable chunk is read again in pieces of this size to find the bad block.
inline constexpr std::int64_t pieceBytes = 65536;
inline constexpr double capacityTimeout = 4.0;
// Every scan read, piece read and re-check.
inline constexpr double readTimeout = 10.0;

// ⌈totalBlocks ÷ chunkBlocks⌉ reads, at most `quickReads` for a quick scan.
std::int64_t readCount(Mode mode, std::uint64_t totalBlocks, std::uint64_t chunkBlocks);
// The first block of read i. Full: i × chunkBlocks. Quick: spread so that the
// first read starts at block 0 and the last at the start of the last whole chunk.
std::uint64_t lba(std::int64_t read, Mode mode, std::uint64_t totalBlocks, std::uint64_t chunkBlocks,
                  std::int64_t count);

// How one read of a spot ended.
enum class ReadOutcome {
    read,              // exactly the bytes asked for came back
    answeredWithError, // the drive answered, with an error (a medium error) or without all the bytes
    unanswered,        // no answer came: a time-out, a failed transfer, a drive given up on
};

// Reads the spot with the way of reading (READ (16) where READ (10) cannot
// address it) and says how the read ended.
ReadOutcome readSpot(SCSIDrive& drive, const Reads& reads, Spot spot, std::int64_t blockSize, ReadBuffer& buffer);
// True only when exactly spot.blocks × blockSize bytes came back.
bool readsInFull(SCSIDrive& drive, const Reads& reads, Spot spot, std::int64_t blockSize, ReadBuffer& buffer);

// The first unreadable block of a failed chunk, and whether the drive
// answered that piece's read (with an error) rather than leaving it unanswered.
struct Unreadable {
    std::uint64_t block = 0;
    bool answered = false;
    bool operator==(const Unreadable&) const = default;
};
// Reads a failed chunk again in pieces of up to `pieceBytes`, in order, and
// gives the first block of the first piece that does not read; nothing when every piece reads.
std::optional<Unreadable> firstUnreadable(SCSIDrive& drive, const Reads& reads, Spot spot, std::int64_t blockSize,
                                          ReadBuffer& buffer);
// Reads the known-good spot again to learn whether `failures` held failures
// were the drive's (it still reads) or the enclosure's (it no longer does).
bool stillReads(SCSIDrive& drive, const Reads& reads, Spot spot, std::int64_t blockSize, std::int64_t failures,
                ReadBuffer& buffer);

// Scans the drive and returns the result; never fails: every ending is a
// result, early ones with a `stopped` sentence. `shouldStop` is asked before
// each capacity command, before every negotiation read and after every
// failed one (negotiation may take `negotiationLimit` in all), and before
// every planned read; a stop ends the scan "Cancelled.". A caller that must
// not wait for a read in flight has the drive give up on it (the drive then
// reports that it stopped answering, so the read is not counted). `progress`
// gets the result so far after every planned read, failed ones too, and
// once at the end; it is called on the scan's thread, so it must be cheap
// (copy what it keeps, pace what it shows).
// Blocking; one command at a time; the clock times every read. While it
// runs, the drive's log notes no success lines.
Result run(SCSIDrive& drive, Mode mode, std::optional<std::int64_t> maxBytes, const std::function<bool()>& shouldStop,
           const std::function<void(const Result&)>& progress, Support::Clock& clock = Support::SystemClock::shared());

} // namespace DriveKit::SurfaceScan
