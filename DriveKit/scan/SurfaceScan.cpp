/*
 * Scans a drive by reading it chunk by chunk and recording how each read went. The run asks for
 * the capacity, negotiates a way of reading, plans the reads and then loops over them. A failed
 * read is tried again in pieces, and if a piece fails too, the failure is held apart from the
 * tally. Held failures are counted once a later read works; those left after the loop are counted
 * or dropped depending on whether the drive still answers. Drive, buffer and tally are shared by
 * these steps, so their order matters.
 */
#include "DriveKit/scan/SurfaceScan.h"

#include "DriveKit/scan/HeldFailures.h"
#include "DriveKit/scan/Negotiation.h"
#include "DriveKit/scan/ScanCommands.h"
#include "DriveKit/scan/Tally.h"
#include "DriveKit/scan/StoppedReason.h"
#include "DriveKit/text/DriveKitText.h"
#include "Support/Numbers.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace DriveKit::SurfaceScan {

namespace {

using Support::Numbers::UInt128;

// Why a scan stopped early, in the catalog's English as keys.
constexpr const char* capacityUnknownText = "The enclosure didn't say how big the drive is.";
constexpr const char* firstReadStalledText =
    "The enclosure stopped answering Pelloran’s first read, so the drive wasn’t scanned. "
    "This says nothing about the drive itself.";
constexpr const char* refusedText =
    "The enclosure refused every way Pelloran reads a drive, so it can't be scanned through this enclosure. "
    "This says nothing about the drive itself.";
// The number is spelled out in the sentence, while the loop gives up at
// Tally::failuresBeforeGivingUp; the two have to agree.
constexpr const char* eightFailuresText =
    "Eight reads in a row failed, though the drive still reads elsewhere. The scan stopped there to spare it.";
constexpr const char* stoppedAnsweringText = "The enclosure stopped answering.";

// Success lines are off while the scan runs and on again however it ends.
class QuietSuccesses {
public:
    explicit QuietSuccesses(DiagnosticsLog& log) : log_(log) { log_.setNotesSuccesses(false); }
    // Runs on every way out of run, early returns included. It sets true outright and does not
    // restore an earlier setting.
    ~QuietSuccesses() { log_.setNotesSuccesses(true); }
    QuietSuccesses(const QuietSuccesses&) = delete;
    QuietSuccesses& operator=(const QuietSuccesses&) = delete;

private:
    DiagnosticsLog& log_;
};

// Tries the 16-byte command first, since it can report drives too large for the 10-byte one, and
// falls back when it fails or its answer is refused. An empty result can mean a stop as well as an
// unknown size, so the caller asks again which it was.
std::optional<Capacity> readCapacity(SCSIDrive& drive, const std::function<bool()>& stopAsked)
{
    if (stopAsked()) return std::nullopt;
    if (const auto answer = drive.command(readCapacity16, 32, capacityTimeout); answer.ok()) {
        if (auto capacity = parseCapacity16(*answer)) return capacity;
    }
    if (stopAsked()) return std::nullopt;
    if (const auto answer = drive.command(readCapacity10, 8, capacityTimeout); answer.ok()) {
        return parseCapacity10(*answer);
    }
    return std::nullopt;
}

std::uint64_t blockBytes(std::int64_t blockSize) { return static_cast<std::uint64_t>(std::max<std::int64_t>(blockSize, 1)); }


} // namespace

std::int64_t readCount(Mode mode, std::uint64_t totalBlocks, std::uint64_t chunkBlocks)
{
    const auto chunk = std::max<std::uint64_t>(chunkBlocks, 1);
    // A remainder takes one more, shorter read: 1000 blocks in chunks of 128 make 7 full reads and
    // one of 104. Adding it after the division avoids the overflow that rounding up beforehand
    // could cause.
    const std::uint64_t reads = totalBlocks / chunk + (totalBlocks % chunk != 0 ? 1 : 0);
    const auto count = Support::Numbers::clampToInt64(reads);
    return mode == Mode::quick ? std::min(count, quickReads) : count;
}

std::uint64_t lba(std::int64_t read, Mode mode, std::uint64_t totalBlocks, std::uint64_t chunkBlocks,
                  std::int64_t count)
{
    const auto index = static_cast<std::uint64_t>(std::max<std::int64_t>(read, 0));
    if (mode == Mode::full) return Support::Numbers::saturatingMultiply(index, chunkBlocks);
    // These cases would divide by zero or wrap the subtraction below.
    if (count < 2 || totalBlocks <= chunkBlocks) return 0;
    // Spreads quick reads evenly so that the last one ends at the drive's end: 1000 blocks, chunks
    // of 100 and 4 reads give 0, 300, 600 and 900. The 128-bit product keeps large drives from
    // overflowing.
    const UInt128 spread = static_cast<UInt128>(index) * (totalBlocks - chunkBlocks) / static_cast<UInt128>(count - 1);
    return spread > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                             : static_cast<std::uint64_t>(spread);
}

ReadOutcome readSpot(SCSIDrive& drive, const Reads& reads, Spot spot, std::int64_t blockSize, ReadBuffer& buffer)
{
    auto block = command(reads, spot.lba, spot.blocks);
    // Blocks beyond the reach of READ (10) are read with READ (16), even when the shorter command
    // was negotiated.
    if (!block) block = read16(spot.lba, spot.blocks);
    const auto expected = Support::Numbers::checkedMultiply(spot.blocks, blockBytes(blockSize));
    // Nothing has been sent at this point or when no memory is found below, so the outcome must
    // not claim an answer from the drive.
    if (!expected) return ReadOutcome::unanswered;
    const auto into = buffer.take(drive, *expected);
    if (!into) return ReadOutcome::unanswered;
    const auto answer = drive.commandInto(*block, *into, readTimeout);
    if (!answer.ok()) return answer.error().answered ? ReadOutcome::answeredWithError : ReadOutcome::unanswered;
    // A command that succeeds with fewer or more bytes than asked counts as an error, since the
    // data are not the whole spot.
    return *answer >= 0 && static_cast<std::uint64_t>(*answer) == *expected ? ReadOutcome::read
                                                                             : ReadOutcome::answeredWithError;
}

bool readsInFull(SCSIDrive& drive, const Reads& reads, Spot spot, std::int64_t blockSize, ReadBuffer& buffer)
{
    return readSpot(drive, reads, spot, blockSize, buffer) == ReadOutcome::read;
}

// Reads the spot again piece by piece and stops at the first piece that fails; later pieces are
// not tried. The block returned is that piece's first, not necessarily the exact bad one. With
// pieces of 8 blocks, 20 blocks at 100 are read at 100, 108 and 116, the last with 4 blocks.
std::optional<Unreadable> firstUnreadable(SCSIDrive& drive, const Reads& reads, Spot spot, std::int64_t blockSize,
                                          ReadBuffer& buffer)
{
    const auto pieceSize = static_cast<std::uint64_t>(std::clamp<std::int64_t>(reads.chunkBytes, 0, pieceBytes));
    // At least one block per piece, or the loop below would never advance when a block is larger
    // than a piece.
    const auto pieceBlocks = std::max<std::uint64_t>(pieceSize / blockBytes(blockSize), 1);
    const auto end = Support::Numbers::saturatingAdd(spot.lba, std::uint64_t{spot.blocks});
    for (auto block = spot.lba; block < end;) {
        const auto blocks = static_cast<std::uint32_t>(std::min(pieceBlocks, end - block));
        const auto outcome = readSpot(drive, reads, Spot{block, blocks}, blockSize, buffer);
        if (outcome != ReadOutcome::read) {
            drive.log().note(fmt::format("scan: read at block {} failed; again in pieces: block {} unreadable",
                                         spot.lba, block));
            return Unreadable{block, outcome == ReadOutcome::answeredWithError};
        }
        block += blocks;
    }
    drive.log().note(fmt::format("scan: read at block {} failed; again in pieces: all read", spot.lba));
    return std::nullopt;
}

// Tells a bad medium from a silent enclosure: if a spot that was read before reads again, the held
// failures belong to the drive.
bool stillReads(SCSIDrive& drive, const Reads& reads, Spot spot, std::int64_t blockSize, std::int64_t failures,
                ReadBuffer& buffer)
{
    const bool answered = readsInFull(drive, reads, spot, blockSize, buffer);
    drive.log().note(fmt::format("scan: {} failed reads; block {}, read before, read again: {}", failures, spot.lba,
                                 answered ? "it answered" : "no answer, so they're not counted"));
    return answered;
}

Result run(SCSIDrive& drive, Mode mode, std::optional<std::int64_t> maxBytes, const std::function<bool()>& shouldStop,
           const std::function<void(const Result&)>& progress, Support::Clock& clock)
{
    const QuietSuccesses quiet(drive.log());
    // An empty shouldStop means never stop; calling it unchecked would throw.
    const std::function<bool()> stopAsked = [&shouldStop] { return shouldStop && shouldStop(); };
    // For the ends before a Tally exists. Both the sentence and the flag are set, as stoppedReason
    // goes by the flag.
    const auto cancelled = [](Result result) {
        result.stopped = text(cancelledReason);
        result.cancelled = true;
        return result;
    };

    const auto capacity = readCapacity(drive, stopAsked);
    if (!capacity) {
        // No capacity after a stop request is the caller's doing, so it must not be put down to
        // the enclosure.
        if (stopAsked()) return cancelled(Result(mode));
        Result result(mode);
        result.stopped = text(capacityUnknownText);
        return result;
    }
    const auto totalBlocks = capacity->blocks;
    const auto blockSize = capacity->blockSize;

    ReadBuffer buffer;
    NegotiationLimits limits;
    limits.shouldStop = stopAsked;
    // The same buffer serves negotiation and scan, so memory obtained here is used again by the
    // reads.
    const auto negotiation = negotiate(drive, totalBlocks, blockSize, maxBytes, limits, clock, buffer);
    if (negotiation.outcome != Negotiation::Outcome::found) {
        // The capacity is already known and is kept even though no read is planned; readsPlanned
        // stays 0, so this result never counts as finished.
        Result result(mode);
        result.totalBlocks = totalBlocks;
        result.blockSize = blockSize;
        if (negotiation.outcome == Negotiation::Outcome::cancelled) return cancelled(std::move(result));
        if (negotiation.outcome == Negotiation::Outcome::stoppedAnswering) {
            result.stalledOn = negotiation.stalledOn;
            result.stopped = text(firstReadStalledText);
        } else {
            result.stopped = text(refusedText);
        }
        return result;
    }
    const auto& negotiated = *negotiation.negotiated;
    const auto reads = negotiated.reads;

    // Plan.
    const std::uint64_t chunkBlocks =
        std::max<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(reads.chunkBytes, 0)) /
                                    static_cast<std::uint64_t>(blockSize),
                                1);
    // Here chunkBlocks is the negotiated chunk in whole blocks: 524288 bytes are 1024 blocks of
    // 512 or 128 of 4096. The same planned count must go to lba below, or quick reads would not
    // spread to the drive's end.
    const auto planned = readCount(mode, totalBlocks, chunkBlocks);
    Tally tally(mode, totalBlocks, blockSize, planned, ScanMap::defaultRegions);
    tally.reads(reads);
    // Taken after negotiation, so the time spent finding a way to read does not lower the average
    // speed.
    const auto start = clock.uptime();
    HeldFailures held;
    // Starts as the spot negotiation read, so there is something to read again even if every read
    // of the loop fails.
    Spot knownGood = negotiated.spot;

    // Warm-up: the negotiation's read at block 0 is exactly read 0.
    std::int64_t first = 0;
    if (negotiated.first) {
        (void)tally.record(0, 0, negotiated.first->bytes, negotiated.first->seconds);
        // Read 0 is already recorded, so the loop starts after it; otherwise the loop makes that
        // read itself.
        first = 1;
    }

    bool endedOnEightFailures = false;
    bool enclosureStopped = false; // a read ended because the drive stopped answering by itself
    // Does for the tally what the function above does for a bare Result.
    const auto cancel = [&] {
        tally.stop(text(cancelledReason));
        tally.markCancelled();
    };
    for (std::int64_t read = first; read < planned; ++read) {
        if (stopAsked()) {
            cancel();
            break;
        }
        const auto at = lba(read, mode, totalBlocks, chunkBlocks, planned);
        // The last read takes only what is left: at block 896 of 1000 a chunk of 128 shrinks to
        // 104. The inner minimum keeps the subtraction from wrapping if the address lies past the
        // end.
        const Spot spot{at, static_cast<std::uint32_t>(std::min(chunkBlocks, totalBlocks - std::min(at, totalBlocks)))};
        const auto readStart = clock.uptime();

        bool worked = readsInFull(drive, reads, spot, blockSize, buffer);
        std::uint64_t badBlock = at;
        bool answered = false; // the drive answered the failed read (its last piece) with an error
        if (!worked) {
            // Checked before the piece reads, which would be pointless on a drive that takes no
            // more commands.
            if (drive.stoppedAnswering()) {
                // A drive given up on because the scan was stopped ends the
                // read in flight: that read failed for the stop, not for the
                // medium, and is not held.
                if (stopAsked()) {
                    cancel();
                } else {
                    // Held only to reach the decision after the loop, where a drive that has
                    // stopped answering has its held failures dropped.
                    held.hold(read, at, clock.secondsSince(readStart));
                    enclosureStopped = true;
                }
                break;
            }
            const auto bad = firstUnreadable(drive, reads, spot, blockSize, buffer);
            // The same for a piece read that the stop cut short.
            if (bad && drive.stoppedAnswering() && stopAsked()) {
                cancel();
                break;
            }
            // If every piece was read, the whole read counts as a success with its full byte
            // count.
            worked = !bad;
            if (bad) {
                badBlock = bad->block;
                answered = bad->answered;
            }
        }
        // Includes the piece reads, so a read saved by them shows up as slower.
        const double seconds = clock.secondsSince(readStart);

        if (worked) {
            // Comes before this read's own record, so earlier failures enter the tally ahead of
            // the success that confirmed them.
            held.countInto(tally); // a later read worked, so the enclosure still answers
            (void)tally.record(read, at,
                               Support::Numbers::clampToInt64(std::uint64_t{spot.blocks} * blockBytes(blockSize)),
                               seconds);
            knownGood = spot;
        } else {
            // The tally is not touched here, so the progress told below does not show this failure
            // yet.
            held.hold(read, badBlock, seconds, answered);
            // No reason is set here: whether the drive failed or the enclosure went silent is
            // settled by the known-good read after the loop.
            if (static_cast<std::int64_t>(held.count()) >= Tally::failuresBeforeGivingUp) {
                endedOnEightFailures = true;
                break;
            }
        }

        // Every read is told as soon as it ends: the next one may be the
        // one the enclosure never answers, and what was read before it
        // must not wait for it. Whoever shows the progress paces it.
        tally.elapsed(clock.secondsSince(start));
        if (progress) progress(tally.result());
    }

    // Stopped on request, a drive given up on sends nothing more, so the
    // known-good spot cannot be read again. A held read the drive answered
    // with an error is a bad block, and so is one that timed out before such
    // an answer (the enclosure still answered after it); one that timed out
    // with no answer after it may be the enclosure's silence, not the
    // drive's, and is dropped with the stop.
    const bool givenUpOnStop = !enclosureStopped && drive.stoppedAnswering() && stopAsked();
    if (givenUpOnStop && !held.isEmpty()) {
        const auto failures = held.count();
        // With a timeout, an error answer and another timeout held in that order, the first two
        // are counted and the last is not.
        const auto counted = held.countConfirmedInto(tally);
        drive.log().note(fmt::format("scan: stopped with {} failed reads held; {} counted, as the drive answered up to "
                                     "the last of them; {} with no answer after them not counted",
                                     failures, counted, failures - counted));
        // A stop noticed inside the loop has already set its reason; one that came during the last
        // read has not.
        if (!tally.result().stopped) cancel();
    } else if (!held.isEmpty()) {
        const auto failures = static_cast<std::int64_t>(held.count());
        // The order of the two conditions matters: the spot is only read again while the drive
        // still takes commands.
        if (!drive.stoppedAnswering() && stillReads(drive, reads, knownGood, blockSize, failures, buffer)) {
            held.countInto(tally);
            // Fewer failures at the end of the plan are counted without a reason, since the scan
            // got through all its reads.
            if (endedOnEightFailures) tally.stop(text(eightFailuresText));
        } else {
            // These reads never reach the tally, so an enclosure's silence is not reported as bad
            // blocks.
            held.forget();
            // Stopped on request, the enclosure did what it was asked.
            if (!tally.result().stopped) {
                if (stopAsked()) cancel();
                else tally.stop(text(stoppedAnsweringText));
            }
        }
    }

    // Set once more because the loop may have been left by a break and the known-good read took
    // time as well. The last progress call then shows the same state that is returned.
    tally.elapsed(clock.secondsSince(start));
    if (progress) progress(tally.result());
    return tally.result();
}

} // namespace DriveKit::SurfaceScan
