/*
 * Finds a read command and size that a drive answers at one of a few test spots. The shorter
 * overloads supply a buffer or limits and end in the last one, which walks the candidate ways and,
 * for each, the spots from askedAt. Command, buffer and time left are settled before a read is
 * sent, so a combination that cannot be asked costs the drive nothing. A full-length answer ends
 * the search, while a failed read moves on to the next spot, then the next way.
 */
#include "DriveKit/scan/Negotiation.h"

#include "DriveKit/scan/ScanCommands.h"
#include "Support/Numbers.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace DriveKit::SurfaceScan {

namespace {

// Truncates to whole units, so 1.9 s counts as 1 second; the results go only into log lines.
template <class Unit>
std::int64_t wholeSince(const Support::Clock& clock, Support::Duration start)
{
    return static_cast<std::int64_t>(std::chrono::duration_cast<Unit>(clock.uptime() - start).count());
}

} // namespace

std::vector<std::uint64_t> askedAt(std::uint64_t totalBlocks, std::uint64_t chunkBlocks)
{
    // Returning here also keeps the unsigned subtraction below from wrapping around.
    if (totalBlocks <= chunkBlocks) return {0};
    const std::uint64_t last = totalBlocks - chunkBlocks;
    std::vector<std::uint64_t> spots{0};
    for (const auto spot : {last / 2, last}) {
        // With 1000 blocks and chunks of 256 the spots are 0, 372 and 744; with 257 blocks the
        // middle is 1 / 2 = 0, a repeat, leaving 0 and 1.
        if (std::find(spots.begin(), spots.end(), spot) == spots.end()) spots.push_back(spot);
    }
    return spots;
}

Negotiation negotiate(SCSIDrive& drive, std::uint64_t totalBlocks, std::int64_t blockSize,
                      std::optional<std::int64_t> maxBytes, double timeoutSeconds, Support::Clock& clock)
{
    ReadBuffer buffer;
    return negotiate(drive, totalBlocks, blockSize, maxBytes, timeoutSeconds, clock, buffer);
}

Negotiation negotiate(SCSIDrive& drive, std::uint64_t totalBlocks, std::int64_t blockSize,
                      std::optional<std::int64_t> maxBytes, double timeoutSeconds, Support::Clock& clock,
                      ReadBuffer& buffer)
{
    NegotiationLimits limits;
    limits.readTimeoutSeconds = timeoutSeconds;
    return negotiate(drive, totalBlocks, blockSize, maxBytes, limits, clock, buffer);
}

Negotiation negotiate(SCSIDrive& drive, std::uint64_t totalBlocks, std::int64_t blockSize,
                      std::optional<std::int64_t> maxBytes, const NegotiationLimits& limits, Support::Clock& clock,
                      ReadBuffer& buffer)
{
    if (blockSize < 1 || totalBlocks == 0) return Negotiation::refused();
    const auto blockBytes = static_cast<std::uint64_t>(blockSize);
    // An unset shouldStop means nobody asks to stop; calling an empty std::function would throw.
    const auto stopAsked = [&limits] { return limits.shouldStop && limits.shouldStop(); };
    const auto began = clock.uptime();
    std::optional<Reads> lastTried;

    for (const auto& candidate : Reads::order(totalBlocks, maxBytes)) {
        const auto name = candidate.name();
        // Rounds down to whole blocks but never to 0: a 512-byte candidate on 4096-byte blocks
        // still reads one block.
        const std::uint64_t chunkBlocks =
            std::max<std::uint64_t>(static_cast<std::uint64_t>(candidate.chunkBytes) / blockBytes, 1);
        for (const auto spot : askedAt(totalBlocks, chunkBlocks)) {
            // Shortens the read only on a drive smaller than one chunk: 100 blocks with a chunk of
            // 256 reads 100.
            const auto blocks = static_cast<std::uint32_t>(std::min(chunkBlocks, totalBlocks - spot));
            const auto block = command(candidate, spot, blocks);
            if (!block) continue; // READ (10) cannot address this spot
            const auto expected = Support::Numbers::checkedMultiply(blocks, blockBytes);
            const auto into = expected ? buffer.take(drive, *expected) : std::nullopt;
            if (!into) continue; // no buffer could hold the answer: nothing is sent

            if (stopAsked()) return Negotiation::cancelled();
            const double left = limits.totalSeconds - clock.secondsSince(began);
            if (!(left > 0)) {
                // lastTried is still empty when the time ran out before any read was sent, so the
                // current candidate stands in.
                const auto stalled = lastTried.value_or(candidate);
                drive.log().note(fmt::format("scan: no way of reading answered within {} s; the enclosure stopped "
                                             "answering {}",
                                             static_cast<std::int64_t>(limits.totalSeconds), stalled.name()));
                return Negotiation::stoppedAnswering(stalled);
            }
            lastTried = candidate;
            const auto start = clock.uptime();
            // With 45 of 60 seconds used, a read allowed 30 gets only 15.
            const auto answer = drive.commandInto(*block, *into, std::min(limits.readTimeoutSeconds, left));
            // A successful answer of the wrong length is treated like a failed read and falls
            // through to the checks below.
            if (answer.ok() && static_cast<std::uint64_t>(*answer) == *expected) {
                const auto milliseconds = wholeSince<std::chrono::milliseconds>(clock, start);
                drive.log().note(fmt::format("scan reads with {} (answered in {} ms)", name, milliseconds));
                Negotiated negotiated{candidate, Spot{spot, blocks}, std::nullopt};
                if (spot == 0) {
                    negotiated.first = Negotiated::FirstRead{static_cast<std::int64_t>(*expected),
                                                             clock.secondsSince(start)};
                }
                return Negotiation::found(negotiated);
            }
            // Asked before the drive's own state, so a stop requested during the read ends as
            // cancelled even if the drive has also gone silent.
            if (stopAsked()) return Negotiation::cancelled();
            if (drive.stoppedAnswering()) {
                const auto seconds = wholeSince<std::chrono::seconds>(clock, start);
                drive.log().note(fmt::format("scan: the enclosure stopped answering {} (no answer in {} s); "
                                             "nothing more can be asked until it's reset",
                                             name, seconds));
                return Negotiation::stoppedAnswering(candidate);
            }
        }
        drive.log().note(fmt::format("scan: {} refused", name));
    }
    return Negotiation::refused();
}

} // namespace DriveKit::SurfaceScan
