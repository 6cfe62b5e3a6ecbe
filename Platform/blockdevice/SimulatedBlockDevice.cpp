/*
 * Answers command blocks from a disk description and charges the time each answer takes to the
 * supplied clock. A block is parsed first, then checked against the stopped state and the refused
 * names, and only then answered by kind. Reads pass further checks on length, range and buffer
 * before regions decide between data and a medium error. The stop flag and the count of reads
 * carry over from one call to the next, so the same block can get a different result later.
 */
#include "Platform/blockdevice/SimulatedBlockDevice.h"

#include "Support/Numbers.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Platform {

// The clock is held by reference and must outlive the device.
SimulatedBlockDevice::SimulatedBlockDevice(SimulatedDisk disk, Support::Clock& clock, std::string name)
    : disk_(std::move(disk)), clock_(clock), description_("simulated " + name)
{
}

void SimulatedBlockDevice::spend(double milliseconds)
{
    // Written as a negated comparison so that NaN returns here along with zero and negative times.
    if (!(milliseconds > 0)) return;
    // The cap of 1e15 ns, about 11.5 days, keeps even an infinite time within the range of the
    // integer cast.
    const double nanoseconds = std::min(milliseconds * 1e6, 1e15);
    clock_.sleepFor(Support::Duration(static_cast<std::int64_t>(nanoseconds)));
}

bool SimulatedBlockDevice::answersInTime(double milliseconds, double timeoutSeconds)
{
    const double limit = timeoutSeconds * 1000.0;
    // An answer due exactly at the limit is in time. With a 1 s time-out, a 1500 ms answer spends
    // 1000 ms and returns false.
    if (milliseconds > limit) { // NaN limits count as none
        spend(limit);
        return false;
    }
    spend(milliseconds);
    return true;
}

bool SimulatedBlockDevice::refusesByName(const std::string& name) const
{
    return std::find(disk_.refuses.begin(), disk_.refuses.end(), name) != disk_.refuses.end();
}

Support::Result<std::size_t, SimulatedBlockDevice::CommandFailure>
SimulatedBlockDevice::execute(std::span<const std::uint8_t> block, std::span<std::uint8_t> dataIn,
                              double timeoutSeconds)
{
    using Kind = CommandFailure::Kind;
    const auto command = ReadOnlyCommand::parse(block);
    if (!command) {
        ++refusedBlocks_;
        return Support::failure(CommandFailure{Kind::refused, "not a read-only command; not sent"});
    }
    // Recorded before any outcome is known, so commands that later fail are listed too.
    received_.push_back(*command);
    // A disk that reports stopping fails at once without using the clock; a silent one costs the
    // full time-out on every command.
    if (stopped_) {
        if (disk_.reportsStopping) {
            return Support::failure(CommandFailure{Kind::gone, command->name() + ": the disk stopped answering"});
        }
        spend(timeoutSeconds * 1000.0);
        return Support::failure(CommandFailure{Kind::timedOut, command->name() + ": no answer in time"});
    }
    // Only a read can trip the stop. With a limit of 2, the third read waits out its time-out even
    // if the disk reports stopping; later commands take the branch above.
    if (command->isRead() && disk_.stopsAnsweringAfterReads && readsAnswered_ >= *disk_.stopsAnsweringAfterReads) {
        stopped_ = true;
        spend(timeoutSeconds * 1000.0);
        return Support::failure(CommandFailure{Kind::timedOut, command->name() + ": no answer in time"});
    }
    const auto late = [&](const std::string& what) {
        return Support::failure(CommandFailure{Kind::timedOut, what + ": no answer in time"});
    };
    if (refusesByName(command->name())) {
        if (!answersInTime(disk_.readMilliseconds, timeoutSeconds)) return late(command->name());
        return Support::failure(CommandFailure{Kind::deviceError, command->name() + ": illegal request"});
    }

    auto copyAnswer = [&](std::span<const std::uint8_t> answer, std::size_t allocation) -> std::size_t {
        // The smallest of the three wins: a 32-byte answer with an allocation of 12 and a 64-byte
        // buffer copies 12 bytes.
        const auto count = std::min({answer.size(), dataIn.size(), allocation});
        std::copy_n(answer.begin(), count, dataIn.begin());
        return count;
    };
    switch (command->kind) {
    case ReadOnlyCommand::Kind::inquiry:
        return Support::failure(CommandFailure{Kind::deviceError, "INQUIRY: illegal request"});
    case ReadOnlyCommand::Kind::readCapacity10: {
        if (!answersInTime(disk_.readMilliseconds, timeoutSeconds)) return late(command->name());
        // A described answer may have any length; at most 8 bytes of it are returned.
        if (disk_.capacity10Answer) return copyAnswer(*disk_.capacity10Answer, 8);
        const auto answer = ReadOnlyCommand::capacity10Answer(disk_.totalBlocks, disk_.blockSize);
        return copyAnswer(answer, answer.size());
    }
    case ReadOnlyCommand::Kind::readCapacity16: {
        if (!answersInTime(disk_.readMilliseconds, timeoutSeconds)) return late(command->name());
        if (disk_.capacity16Answer) return copyAnswer(*disk_.capacity16Answer, command->allocationBytes);
        const auto answer = ReadOnlyCommand::capacity16Answer(disk_.totalBlocks, disk_.blockSize);
        return copyAnswer(answer, command->allocationBytes);
    }
    case ReadOnlyCommand::Kind::read10:
    case ReadOnlyCommand::Kind::read16:
        break;
    }

    // Counted before the checks below, so reads that end in an error also move the disk towards
    // its stopping point.
    ++readsAnswered_;
    const auto name = fmt::format("{} at block {}, {} blocks", command->name(), command->lba, command->blocks);
    const std::uint64_t bytes = std::uint64_t{command->blocks} * disk_.blockSize; // at most 2^32 × 2^16
    if (disk_.maxTransferBytes && bytes > *disk_.maxTransferBytes) {
        if (!answersInTime(disk_.readMilliseconds, timeoutSeconds)) return late(name);
        return Support::failure(CommandFailure{Kind::deviceError, name + ": illegal request (transfer too long)"});
    }
    std::uint64_t end = 0;
    // The end is exclusive: on 1000 blocks, 8 blocks from 992 pass and 8 from 993 fail. A sum that
    // wraps 64 bits is caught first.
    if (__builtin_add_overflow(command->lba, std::uint64_t{command->blocks}, &end) || end > disk_.totalBlocks) {
        if (!answersInTime(disk_.readMilliseconds, timeoutSeconds)) return late(name);
        return Support::failure(CommandFailure{Kind::deviceError, name + ": logical block address out of range"});
    }
    // The fill loop at the end relies on this check to stay inside the buffer.
    if (bytes > dataIn.size() || bytes > maxTransferBytes) {
        return Support::failure(CommandFailure{Kind::refused, name + ": the transfer does not fit the buffer"});
    }

    double milliseconds = disk_.readMilliseconds;
    // Megabytes per second times 1e3 is bytes per millisecond, so 1,000,000 bytes at 100 MB/s add
    // 10 ms.
    if (disk_.megabytesPerSecond) milliseconds += static_cast<double>(bytes) / (*disk_.megabytesPerSecond * 1e3);
    double slowest = 0;
    std::optional<double> failsAfter;
    for (const auto& region : disk_.regions) {
        const auto regionEnd = Support::Numbers::saturatingAdd(region.firstBlock, region.blocks);
        // Half-open ranges: a region that ends where the read starts is not touched, and a read of
        // zero blocks touches none.
        if (command->blocks == 0 || region.firstBlock >= end || regionEnd <= command->lba) continue;
        // Delays of several regions do not add up; the longest one counts.
        if (region.answer == SimulatedDisk::Region::Answer::slow) slowest = std::max(slowest, region.milliseconds);
        else failsAfter = std::max(failsAfter.value_or(0.0), region.milliseconds);
    }
    // One unreadable region fails the whole read, whatever slow regions it also touches, and no
    // data is written.
    if (failsAfter) {
        if (!answersInTime(std::max(*failsAfter, disk_.readMilliseconds), timeoutSeconds)) return late(name);
        return Support::failure(CommandFailure{Kind::deviceError, name + ": medium error, unrecovered read error"});
    }
    // A read slower than its time-out is given up at the time-out, as the host's reads are.
    if (!answersInTime(milliseconds + slowest, timeoutSeconds)) return late(name);
    for (std::uint64_t i = 0; i < command->blocks; ++i) {
        // The cast wraps at 256, so three blocks from address 254 are filled with 254, 255 and 0.
        const auto value = static_cast<std::uint8_t>(command->lba + i);
        std::fill_n(dataIn.begin() + static_cast<std::ptrdiff_t>(i * disk_.blockSize), disk_.blockSize, value);
    }
    return static_cast<std::size_t>(bytes);
}

} // namespace Platform
