/*
 * Checks how negotiation finds a read command, a chunk size and a spot that a drive answers. READ
 * (10) comes before READ (16), 512 KB before 64 KB within each, and every such way is tried at the
 * start, the middle and the end of the drive. The search ends as found, refused, stopped answering
 * or cancelled. The simulated drive records the reads it gets and the manual clock advances with
 * them, so the tests can check the exact order and the time spent.
 */
#include "DriveKit/scan/Negotiation.h"
#include "DriveKit/scan/ReadLimit.h"

#include "Platform/blockdevice/SimulatedBlockDevices.h"
#include "ScanRig.h"

#include <gtest/gtest.h>

using namespace DriveKit::SurfaceScan;
using ScanTests::Rig;
using Spots = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

TEST(ScanNegotiation, FirstWayThatAnswersAtBlockZero)
{
    Rig rig(R"({"blocks": 1000000, "readMs": 3})");
    rig.drive->log().setNotesSuccesses(false); // as during a scan
    // The arguments after the drive are its number of blocks, the block size, the largest read
    // allowed in bytes (none here), the time-out for a read and the clock.
    const auto outcome = negotiate(*rig.drive, 1'000'000, 512, std::nullopt, firstReadTimeout, rig.clock);
    ASSERT_EQ(outcome.outcome, Negotiation::Outcome::found);
    const auto& found = *outcome.negotiated;
    EXPECT_EQ(found.reads, (Reads{false, 524288}));
    // A spot is a first block and a number of blocks: 524288 / 512 = 1024.
    EXPECT_EQ(found.spot, (Spot{0, 1024}));
    // The answer from block 0 is kept with its size and duration. The next test shows that an
    // answer from another spot leaves this empty.
    ASSERT_TRUE(found.first);
    EXPECT_EQ(found.first->bytes, 524288);
    EXPECT_DOUBLE_EQ(found.first->seconds, 0.003);
    EXPECT_EQ(rig.reads(), (Spots{{0, 1024}})); // nothing else was sent
    EXPECT_EQ(rig.lines(), (std::vector<std::string>{"scan reads with READ (10), 512 KB (answered in 3 ms)"}));
}

TEST(ScanNegotiation, FallsThroughRefusedWaysAndSpots)
{
    // Every READ (10) is refused and block 0 cannot be read: READ (16) 512 KB works in the middle.
    Rig rig(R"j({"blocks": 1000000, "refuses": ["READ (10)"],
                 "regions": [{"firstBlock": 0, "blocks": 1, "answer": "unreadable"}]})j");
    const auto outcome = negotiate(*rig.drive, 1'000'000, 512, std::nullopt, firstReadTimeout, rig.clock);
    ASSERT_EQ(outcome.outcome, Negotiation::Outcome::found);
    // The middle read is centred on the drive: (1000000 - 1024) / 2 = 499488.
    const std::uint64_t middle = (1'000'000 - 1024) / 2;
    EXPECT_EQ(outcome.negotiated->reads, (Reads{true, 524288}));
    EXPECT_EQ(outcome.negotiated->spot, (Spot{middle, 1024}));
    EXPECT_FALSE(outcome.negotiated->first);
    const std::uint64_t smallMiddle = (1'000'000 - 128) / 2;
    // Eight reads in a fixed order: three spots for READ (10) with 512 KB, three with 64 KB, then
    // READ (16) at block 0, which is unreadable, and in the middle, which answers. The last spot
    // is the drive's size less the chunk, so the read ends exactly at the final block.
    EXPECT_EQ(rig.reads(), (Spots{{0, 1024}, {middle, 1024}, {1'000'000 - 1024, 1024},
                                  {0, 128}, {smallMiddle, 128}, {1'000'000 - 128, 128},
                                  {0, 1024}, {middle, 1024}}));
    const auto lines = rig.lines();
    EXPECT_TRUE(ScanTests::contains(lines, "scan: READ (10), 512 KB refused"));
    EXPECT_TRUE(ScanTests::contains(lines, "scan: READ (10), 64 KB refused"));
    EXPECT_TRUE(ScanTests::contains(lines, "scan reads with READ (16), 512 KB (answered in 1 ms)"));
}

TEST(ScanNegotiation, StopsAtOnceWhenTheDriveStopsAnswering)
{
    Rig rig(R"({"blocks": 1000000, "stopsAnsweringAfterReads": 0})");
    const auto outcome = negotiate(*rig.drive, 1'000'000, 512, std::nullopt, firstReadTimeout, rig.clock);
    // The outcome names the way that got no answer, so the comparison covers the command and the
    // chunk size too.
    EXPECT_EQ(outcome, Negotiation::stoppedAnswering(Reads{false, 524288}));
    EXPECT_EQ(rig.reads().size(), 1u); // no other spot or way was tried
    EXPECT_TRUE(ScanTests::contains(rig.lines(), "scan: the enclosure stopped answering READ (10), 512 KB (no answer "
                                                 "in 30 s); nothing more can be asked until it's reset"));
}

TEST(ScanNegotiation, RefusedWhenNothingReads)
{
    Rig rig(R"j({"blocks": 1000000, "refuses": ["READ (10)", "READ (16)"]})j");
    // The limit of 131072 bytes rules out 512 KB reads, which leaves only the 64 KB way for each
    // of the two commands.
    const auto outcome = negotiate(*rig.drive, 1'000'000, 512, 131072, firstReadTimeout, rig.clock);
    EXPECT_EQ(outcome, Negotiation::refused());
    EXPECT_EQ(rig.reads().size(), 6u); // two ways, three spots each
    EXPECT_EQ(rig.lines().back(), "scan: READ (16), 64 KB refused");

    // Nothing to read: refused without sending anything.
    Rig idle(R"({"blocks": 1000})");
    // With no blocks there is nothing to address, and a block size of zero can't be used to turn a
    // chunk into blocks. Both must be caught before the first command.
    EXPECT_EQ(negotiate(*idle.drive, 0, 512, std::nullopt, firstReadTimeout, idle.clock), Negotiation::refused());
    EXPECT_EQ(negotiate(*idle.drive, 1000, 0, std::nullopt, firstReadTimeout, idle.clock), Negotiation::refused());
    EXPECT_TRUE(idle.disk->received().empty());
}

TEST(ScanNegotiation, ChunksInBlocks)
{
    // 4096-byte blocks: a 512 KB chunk is 128 blocks.
    Rig large(R"({"blocks": 100000, "blockSize": 4096})");
    const auto four = negotiate(*large.drive, 100'000, 4096, std::nullopt, firstReadTimeout, large.clock);
    EXPECT_EQ(four.negotiated->spot, (Spot{0, 128}));
    // 8192-byte blocks with a 4096-byte limit: one block per read, more than the chunk.
    Rig huge(R"({"blocks": 100000, "blockSize": 8192})");
    // The limit becomes the chunk, and 4096 / 8192 would round down to no blocks, so the count is
    // raised to one. The read then delivers 8192 bytes while chunkBytes stays 4096, so the bytes
    // read can't be worked out from chunkBytes alone.
    const auto eight = negotiate(*huge.drive, 100'000, 8192, 4096, firstReadTimeout, huge.clock);
    EXPECT_EQ(eight.negotiated->reads, (Reads{false, 4096}));
    EXPECT_EQ(eight.negotiated->spot, (Spot{0, 1}));
    EXPECT_EQ(eight.negotiated->first->bytes, 8192);
}

namespace {

// A drive whose reads come back 4096 bytes short.
class ShortDrive final : public DriveKit::SCSIDrive {
public:
    // Counts the commands received, whatever they are, so the test can tell how far negotiation
    // went.
    int sent = 0;
    // Reports success but leaves out the last 4096 bytes, so a request for 524288 gets 520192. The
    // floor at 0 keeps a smaller request from turning into a huge unsigned size.
    Support::Result<std::vector<std::uint8_t>, CommandFailure> command(std::span<const std::uint8_t>, std::int64_t dataIn,
                                                                       double) override
    {
        ++sent;
        return std::vector<std::uint8_t>(static_cast<std::size_t>(std::max<std::int64_t>(dataIn - 4096, 0)));
    }
    DriveKit::DiagnosticsLog& log() override { return log_; }

private:
    DriveKit::DiagnosticsLog log_;
};

} // namespace

TEST(ScanNegotiation, AShortAnswerIsAFailure)
{
    ShortDrive drive;
    Support::ManualClock clock;
    EXPECT_EQ(negotiate(drive, 1'000'000, 512, std::nullopt, firstReadTimeout, clock), Negotiation::refused());
    // Two commands, two chunk sizes and three spots make 12 reads. A short answer counts against
    // one attempt only and doesn't end the search.
    EXPECT_EQ(drive.sent, 12);
}

TEST(ReadLimit, FromTheSystemsLargestRead)
{
    // The three disks cover a stated limit, a limit of zero and no limit at all.
    auto machine = Platform::SimulatedMachine::parse(R"({"format": "pelloran-machine", "version": 1, "name": "limits",
        "blockDevices": {"disk4": {"blocks": 10, "maxReadBytes": 1048576}, "disk5": {"blocks": 10, "maxReadBytes": 0},
                         "disk6": {"blocks": 10}}})");
    ASSERT_TRUE(machine.ok());
    Support::ManualClock clock;
    const Platform::SimulatedBlockDevices devices(machine.value(), clock);
    EXPECT_EQ(DriveKit::ReadLimit::maxBytes(devices, "disk4"), 1048576);
    // Zero means that no limit is known, not that nothing may be read.
    EXPECT_EQ(DriveKit::ReadLimit::maxBytes(devices, "disk5"), std::nullopt);
    EXPECT_EQ(DriveKit::ReadLimit::maxBytes(devices, "disk6"), std::nullopt);
    // A disk that doesn't exist gives the same empty answer as one without a limit, so this call
    // can't be used to check that a name is valid.
    EXPECT_EQ(DriveKit::ReadLimit::maxBytes(devices, "disk9"), std::nullopt);
    EXPECT_EQ(DriveKit::ReadLimit::maxBytes(devices, "../disk4"), std::nullopt);
}

// An enclosure that lets read after read wait out its time-out without
// saying it stopped: negotiation gives up once its reads took 60 s in all,
// instead of trying every way at every spot (12 reads of 30 s each).
TEST(ScanNegotiation, AllItsReadsTogetherHaveALimit)
{
    Rig rig(R"({"blocks": 1000000, "stopsAnsweringAfterReads": 0, "reportsStopping": false})");
    const auto start = rig.clock.uptime();
    const auto outcome = negotiate(*rig.drive, 1'000'000, 512, std::nullopt, firstReadTimeout, rig.clock);
    // The enclosure never says that it stopped; running out of time is enough for this outcome.
    // Both reads used the first way, at different spots, so that is the one named.
    EXPECT_EQ(outcome, Negotiation::stoppedAnswering(Reads{false, 524288}));
    EXPECT_EQ(rig.reads().size(), 2u); // 30 s each
    EXPECT_DOUBLE_EQ(std::chrono::duration<double>(rig.clock.uptime() - start).count(), negotiationLimit);
    EXPECT_TRUE(ScanTests::contains(rig.lines(), "scan: no way of reading answered within 60 s; the enclosure stopped "
                                                 "answering READ (10), 512 KB"));

    // A read never gets more than what is left of the limit.
    NegotiationLimits limits;
    // The first read may take its full 30 s, and the second gets only the 15 s left. A second full
    // time-out would end at 60 s.
    limits.totalSeconds = 45;
    Rig shorter(R"({"blocks": 1000000, "stopsAnsweringAfterReads": 0, "reportsStopping": false})");
    const auto began = shorter.clock.uptime();
    // This overload takes its limits and its read buffer from the caller; the tests below pass one
    // buffer to two negotiations in turn.
    ReadBuffer buffer;
    EXPECT_EQ(negotiate(*shorter.drive, 1'000'000, 512, std::nullopt, limits, shorter.clock, buffer).outcome,
              Negotiation::Outcome::stoppedAnswering);
    EXPECT_DOUBLE_EQ(std::chrono::duration<double>(shorter.clock.uptime() - began).count(), 45.0);
}

// A stop asked for ends negotiation before its next read, and after a read
// that failed, whatever is left to try.
TEST(ScanNegotiation, AStopEndsIt)
{
    Rig rig(R"({"blocks": 1000000, "stopsAnsweringAfterReads": 0, "reportsStopping": false})");
    const auto start = rig.clock.uptime();
    NegotiationLimits limits;
    // At the first check no time has passed, so one read goes out. When it has timed out, more
    // than 10 s are gone and the next check ends the search. The result is cancelled, not stopped
    // answering, although the read got no answer.
    limits.shouldStop = [&] { return rig.clock.uptime() - start >= std::chrono::seconds(10); };
    ReadBuffer buffer;
    EXPECT_EQ(negotiate(*rig.drive, 1'000'000, 512, std::nullopt, limits, rig.clock, buffer), Negotiation::cancelled());
    EXPECT_EQ(rig.reads().size(), 1u);

    Rig idle(R"({"blocks": 1000000})");
    // With a stop already asked for, not even the first read may be sent.
    limits.shouldStop = [] { return true; };
    EXPECT_EQ(negotiate(*idle.drive, 1'000'000, 512, std::nullopt, limits, idle.clock, buffer), Negotiation::cancelled());
    EXPECT_TRUE(idle.reads().empty());
}
