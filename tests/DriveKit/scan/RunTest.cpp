#include "DriveKit/scan/SurfaceScan.h"

#include "ScanRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace DriveKit::SurfaceScan;
using ScanTests::contains;
using ScanTests::Progress;
using ScanTests::Rig;
using State = DriveKit::ScanMap::State;
using Spots = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

namespace {

const std::string eightFailures =
    "Eight reads in a row failed, though the drive still reads elsewhere. The scan stopped there to spare it.";
const std::string enclosureStopped = "The enclosure stopped answering.";
const std::string cancelled = "Cancelled.";

std::function<bool()> never() { return [] { return false; }; }

// True on the nth call and every call after it. A scan asks before its
// capacity command and before (and after a failure of) each negotiation read
// too: where READ CAPACITY (16) and negotiation's first read work, the loop's
// first ask is the third call.
std::function<bool()> stopOnCall(int n)
{
    return [n, calls = 0]() mutable { return ++calls >= n; };
}

// A drive that fails chosen command blocks and passes everything else on.
class FlakyDrive final : public DriveKit::SCSIDrive {
public:
    FlakyDrive(DriveKit::SCSIDrive& inner, std::function<bool(std::span<const std::uint8_t>)> fails)
        : inner_(inner), fails_(std::move(fails))
    {
    }
    Support::Result<std::vector<std::uint8_t>, CommandFailure> command(std::span<const std::uint8_t> block,
                                                                       std::int64_t dataIn, double timeout) override
    {
        if (fails_(block)) return Support::failure(CommandFailure{"flaky"});
        return inner_.command(block, dataIn, timeout);
    }
    Support::Result<std::int64_t, CommandFailure> commandInto(std::span<const std::uint8_t> block,
                                                              std::span<std::uint8_t> dataIn, double timeout) override
    {
        if (fails_(block)) return Support::failure(CommandFailure{"flaky"});
        return inner_.commandInto(block, dataIn, timeout);
    }
    DriveKit::DiagnosticsLog& log() override { return inner_.log(); }
    bool stoppedAnswering() const override { return inner_.stoppedAnswering(); }

private:
    DriveKit::SCSIDrive& inner_;
    std::function<bool(std::span<const std::uint8_t>)> fails_;
};

} // namespace

TEST(SurfaceScanRun, ReadsAWholeHealthyDrive)
{
    Rig rig(R"({"blocks": 20480, "readMs": 100})");
    Progress progress;
    std::vector<bool> quietDuringScan;
    const auto result = run(*rig.drive, Mode::full, std::nullopt, never(),
                            [&](const Result& report) {
                                quietDuringScan.push_back(!rig.drive->log().notesSuccesses());
                                progress.reports.push_back(report);
                            },
                            rig.clock);
    EXPECT_TRUE(result.finished());
    EXPECT_EQ(result.readsPlanned, 20);
    EXPECT_EQ(result.readsDone, 20);
    EXPECT_EQ(result.totalBlocks, 20480u);
    EXPECT_EQ(result.bytesRead, 20u * 524288u);
    EXPECT_EQ(result.reads, (Reads{false, 524288}));
    EXPECT_EQ(result.warmUpMs, 100.0);
    EXPECT_DOUBLE_EQ(result.slowestMs, 100.0);
    EXPECT_EQ(result.slowReads, 0);
    EXPECT_EQ(result.failedReads, 0);
    EXPECT_FALSE(result.stopped);
    EXPECT_FALSE(result.cancelled);
    EXPECT_DOUBLE_EQ(result.seconds, 1.9); // read 0 came from negotiation, before the clock started
    EXPECT_NEAR(result.averageMBps(), 20.0 * 524288 / 1.9 / 1e6, 1e-9);
    ASSERT_TRUE(result.map);
    EXPECT_EQ(result.map->tally(), (std::map<State, std::int64_t>{{State::fine, 20}}));
    EXPECT_EQ(result.map->speed(7), 5); // 524288 bytes in 0.1 s

    // Block 0 was read once, by the negotiation; then every chunk in order.
    Spots expected;
    for (std::uint64_t i = 0; i < 20; ++i) expected.emplace_back(i * 1024, 1024);
    EXPECT_EQ(rig.reads(), expected);

    // Progress after every loop read, then at the end.
    std::vector<std::int64_t> done;
    std::vector<double> seconds;
    for (const auto& report : progress.reports) {
        done.push_back(report.readsDone);
        seconds.push_back(std::round(report.seconds * 10) / 10);
    }
    std::vector<std::int64_t> everyRead;
    std::vector<double> everyTenth;
    for (std::int64_t read = 2; read <= 20; ++read) {
        everyRead.push_back(read);
        everyTenth.push_back(static_cast<double>(read - 1) / 10);
    }
    everyRead.push_back(20);
    everyTenth.push_back(1.9);
    EXPECT_EQ(done, everyRead);
    EXPECT_EQ(seconds, everyTenth);
    EXPECT_EQ(progress.reports.back(), result);
    EXPECT_EQ(quietDuringScan, std::vector<bool>(everyRead.size(), true));
    EXPECT_TRUE(rig.drive->log().notesSuccesses());
    // The transport's success lines stayed out of the log while the scan ran.
    EXPECT_EQ(rig.lines(), (std::vector<std::string>{"scan reads with READ (10), 512 KB (answered in 100 ms)"}));
}

TEST(SurfaceScanRun, MapsSlowAndUnreadableRegions)
{
    // 100 chunks; chunk 10 is slow; block 51589 lies in the fourth 64 KiB piece of chunk 50.
    Rig rig(R"({"blocks": 102400, "readMs": 5,
                "regions": [{"firstBlock": 10240, "blocks": 1024, "answer": "slow", "ms": 800},
                            {"firstBlock": 51589, "blocks": 1, "answer": "unreadable"}]})");
    Progress progress;
    const auto result = run(*rig.drive, Mode::full, std::nullopt, never(), progress.callback(), rig.clock);
    EXPECT_TRUE(result.finished());
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.readsDone, 100);
    EXPECT_EQ(result.slowReads, 1);
    EXPECT_DOUBLE_EQ(result.slowestMs, 805.0);
    EXPECT_EQ(result.failedReads, 1);
    EXPECT_EQ(result.unreadable, (std::vector<std::uint64_t>{51584}));
    EXPECT_EQ(result.unreadableCount(), 1);
    EXPECT_EQ(result.bytesRead, 99u * 524288u);
    EXPECT_EQ(result.map->state(10), State::slow);
    EXPECT_EQ(result.map->speed(10), 1); // 524288 bytes in 0.805 s
    EXPECT_EQ(result.map->state(50), State::unreadable);
    EXPECT_EQ(result.map->speed(50), 0);
    EXPECT_EQ(result.map->tally(),
              (std::map<State, std::int64_t>{{State::fine, 98}, {State::slow, 1}, {State::unreadable, 1}}));
    EXPECT_TRUE(contains(rig.lines(), "scan: read at block 51200 failed; again in pieces: block 51584 unreadable"));

    // The failed chunk was read again piece by piece up to the bad piece, and no further.
    const auto reads = rig.reads();
    const auto failed = std::find(reads.begin(), reads.end(), std::pair<std::uint64_t, std::uint32_t>{51200, 1024});
    ASSERT_NE(failed, reads.end());
    EXPECT_EQ(Spots(failed, failed + 6),
              (Spots{{51200, 1024}, {51200, 128}, {51328, 128}, {51456, 128}, {51584, 128}, {52224, 1024}}));
}

TEST(SurfaceScanRun, AChunkWhosePiecesAllReadCountsAsRead)
{
    Rig rig(R"({"blocks": 20480, "readMs": 5})");
    // The enclosure fails the whole 512 KB read at block 5120, though every piece of it reads.
    FlakyDrive drive(*rig.drive, [](std::span<const std::uint8_t> block) {
        return block.size() == 10 && block[0] == 0x28 && block[4] == 0x14 && block[5] == 0x00 && block[8] == 0x00 &&
               block[7] == 0x04;
    });
    const auto result = run(drive, Mode::full, std::nullopt, never(), nullptr, rig.clock);
    EXPECT_TRUE(result.finished());
    EXPECT_EQ(result.failedReads, 0);
    EXPECT_EQ(result.bytesRead, 20u * 524288u);
    EXPECT_EQ(result.map->state(5), State::fine);
    EXPECT_EQ(result.map->speed(5), 13); // eight pieces of 5 ms: 524288 bytes in 0.04 s
    EXPECT_TRUE(contains(rig.lines(), "scan: read at block 5120 failed; again in pieces: all read"));
}

TEST(SurfaceScanRun, SevenFailuresThenAGoodReadAreAllCounted)
{
    Rig rig(R"({"blocks": 40960, "regions": [{"firstBlock": 20480, "blocks": 7168, "answer": "unreadable"}]})");
    const auto result = run(*rig.drive, Mode::full, std::nullopt, never(), nullptr, rig.clock);
    EXPECT_TRUE(result.finished());
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.failedReads, 7);
    std::vector<std::uint64_t> expected;
    for (std::uint64_t i = 20; i < 27; ++i) {
        expected.push_back(i * 1024);
        EXPECT_EQ(result.map->state(static_cast<std::int64_t>(i)), State::unreadable);
    }
    EXPECT_EQ(result.unreadable, expected);
    EXPECT_EQ(result.map->state(27), State::fine);
}

TEST(SurfaceScanRun, EightFailuresInARowStopTheScan)
{
    // The drive itself: the chunk that read before still reads, so the eight are counted.
    Rig drive(R"({"blocks": 40960, "regions": [{"firstBlock": 20480, "blocks": 8192, "answer": "unreadable"}]})");
    Progress progress;
    const auto counted = run(*drive.drive, Mode::full, std::nullopt, never(), progress.callback(), drive.clock);
    EXPECT_EQ(counted.stopped, eightFailures);
    EXPECT_FALSE(counted.finished());
    EXPECT_EQ(counted.readsDone, 28);
    EXPECT_EQ(counted.failedReads, 8);
    EXPECT_EQ(counted.unreadable.size(), 8u);
    EXPECT_EQ(counted.map->tally().at(State::unreadable), 8);
    EXPECT_TRUE(contains(drive.lines(), "scan: 8 failed reads; block 19456, read before, read again: it answered"));
    EXPECT_EQ(progress.reports.back(), counted);

    // The enclosure: it goes silent after 20 reads without saying so, and the
    // chunk that read before no longer reads, so nothing is counted.
    Rig silent(R"({"blocks": 40960, "stopsAnsweringAfterReads": 20, "reportsStopping": false})");
    const auto forgotten = run(*silent.drive, Mode::full, std::nullopt, never(), nullptr, silent.clock);
    EXPECT_EQ(forgotten.stopped, enclosureStopped);
    EXPECT_EQ(forgotten.failedReads, 0);
    EXPECT_TRUE(forgotten.unreadable.empty());
    EXPECT_EQ(forgotten.readsDone, 20);
    EXPECT_EQ(forgotten.map->tally().count(State::unreadable), 0u);
    EXPECT_TRUE(contains(silent.lines(),
                         "scan: 8 failed reads; block 19456, read before, read again: no answer, so they're not counted"));
}

TEST(SurfaceScanRun, AnEnclosureThatSaysItStoppedEndsTheScanAtOnce)
{
    Rig rig(R"({"blocks": 40960, "stopsAnsweringAfterReads": 20})");
    const auto result = run(*rig.drive, Mode::full, std::nullopt, never(), nullptr, rig.clock);
    EXPECT_EQ(result.stopped, enclosureStopped);
    EXPECT_EQ(result.failedReads, 0);
    EXPECT_EQ(result.readsDone, 20);
    EXPECT_TRUE(result.unreadable.empty());
    // No piece re-read and no re-check of the known-good spot after the failed read.
    const auto reads = rig.reads();
    ASSERT_EQ(reads.size(), 21u);
    EXPECT_EQ(reads.back(), (std::pair<std::uint64_t, std::uint32_t>{20480, 1024}));
    EXPECT_TRUE(rig.drive->log().notesSuccesses());
}

// An enclosure that goes silent: what was read before the read it never
// answers has been told already, bytes and time, whatever the pace of the
// reads before it.
TEST(SurfaceScanRun, TheReadsBeforeAStallAreToldBeforeIt)
{
    Rig rig(R"({"blocks": 102400, "readMs": 7.64, "stopsAnsweringAfterReads": 50, "reportsStopping": false})");
    Progress progress;
    std::optional<DriveKit::SurfaceScan::Result> beforeTheStall;
    const auto stalledRead = [&] { return rig.reads().size() > 50; };
    const auto result = run(*rig.drive, Mode::full, std::nullopt, never(),
                            [&](const Result& report) {
                                if (!stalledRead()) beforeTheStall = report;
                                progress.reports.push_back(report);
                            },
                            rig.clock);
    ASSERT_TRUE(beforeTheStall);
    EXPECT_EQ(beforeTheStall->readsDone, 50);
    EXPECT_EQ(beforeTheStall->bytesRead, 50u * 524288u);
    EXPECT_NEAR(beforeTheStall->seconds, 49 * 0.00764, 1e-9) << "read 0 came from negotiation";
    EXPECT_EQ(result.readsDone, 50);
    EXPECT_EQ(result.stopped, enclosureStopped);
}

TEST(SurfaceScanRun, CancelledMidScan)
{
    Rig rig(R"({"blocks": 40960})");
    Progress progress;
    const auto result = run(*rig.drive, Mode::full, std::nullopt, stopOnCall(7), progress.callback(), rig.clock);
    EXPECT_EQ(result.stopped, cancelled);
    EXPECT_EQ(result.cancelled, true);
    EXPECT_EQ(result.readsDone, 5); // read 0 from negotiation, reads 1 to 4 in the loop
    EXPECT_FALSE(result.finished());
    EXPECT_EQ(result.failedReads, 0);
    EXPECT_EQ(progress.reports.back(), result);
    EXPECT_EQ(rig.reads().size(), 5u);

    // Cancelled before the first loop read, with or without the warm-up read from negotiation.
    for (const bool blockZeroReads : {true, false}) {
        Rig early(blockZeroReads ? R"({"blocks": 40960})"
                                 : R"({"blocks": 40960, "regions": [{"firstBlock": 0, "blocks": 1, "answer": "unreadable"}]})");
        Progress reports;
        // Without block 0, negotiation asks twice more: after the failed read and before the middle one.
        const auto stopped = run(*early.drive, Mode::full, std::nullopt, stopOnCall(blockZeroReads ? 3 : 5),
                                 reports.callback(), early.clock);
        EXPECT_EQ(stopped.stopped, cancelled);
        EXPECT_EQ(stopped.cancelled, true);
        EXPECT_EQ(stopped.readsDone, blockZeroReads ? 1 : 0);
        EXPECT_EQ(stopped.warmUpMs.has_value(), blockZeroReads);
        ASSERT_EQ(reports.reports.size(), 1u); // the final report still goes out
        EXPECT_EQ(reports.reports.front(), stopped);
    }

    // A failure held when the scan is cancelled is settled, and "Cancelled." stays.
    Rig held(R"({"blocks": 40960, "regions": [{"firstBlock": 5120, "blocks": 1024, "answer": "unreadable"}]})");
    const auto settled = run(*held.drive, Mode::full, std::nullopt, stopOnCall(8), nullptr, held.clock);
    EXPECT_EQ(settled.stopped, cancelled);
    EXPECT_EQ(settled.failedReads, 1);
    EXPECT_EQ(settled.unreadable, (std::vector<std::uint64_t>{5120}));
}

TEST(SurfaceScanRun, AReadThatDoesNotAnswerEndsAtItsTimeOutAndTheScanStaysCancellable)
{
    // Chunk 5 would answer after an hour. Its read and the piece that finds it
    // each end at 10 s; the cancel asked for meanwhile takes effect before the next read.
    Rig rig(R"({"blocks": 40960, "readMs": 1,
                "regions": [{"firstBlock": 5120, "blocks": 1024, "answer": "slow", "ms": 3600000}]})");
    const auto start = rig.clock.uptime();
    const auto result = run(*rig.drive, Mode::full, std::nullopt, stopOnCall(8), nullptr, rig.clock);
    EXPECT_EQ(result.stopped, cancelled);
    EXPECT_EQ(result.cancelled, true);
    EXPECT_EQ(result.failedReads, 1);
    EXPECT_EQ(result.unreadable, (std::vector<std::uint64_t>{5120}));
    EXPECT_DOUBLE_EQ(result.slowestMs, 20000.0); // the read and its first piece, 10 s each
    const double elapsed = std::chrono::duration<double>(rig.clock.uptime() - start).count();
    EXPECT_LT(elapsed, 25.0);
    EXPECT_TRUE(contains(rig.lines(), "scan: read at block 5120 failed; again in pieces: block 5120 unreadable"));
}

TEST(SurfaceScanRun, CapacityAnswers)
{
    // READ CAPACITY (16) refused, (10) answers: the scan goes on.
    Rig ten(R"j({"blocks": 4096, "refuses": ["READ CAPACITY (16)"]})j");
    const auto fromTen = run(*ten.drive, Mode::full, std::nullopt, never(), nullptr, ten.clock);
    EXPECT_TRUE(fromTen.finished());
    EXPECT_EQ(fromTen.totalBlocks, 4096u);

    // Neither answers; or they answer with a block size no buffer should be sized by.
    const char* unknown[] = {
        R"j({"blocks": 4096, "refuses": ["READ CAPACITY (16)", "READ CAPACITY (10)"]})j",
        R"({"blocks": 4096, "capacity16": "00 00 00 00 00 00 0F FF 00 00 02 08", "capacity10": "00 00 0F FF 00 00 02 08"})",
        R"({"blocks": 4096, "capacity16": "00 00 00 00 00 00 0F FF 00 02 00 00", "capacity10": "00 00 0F FF 00 02 00 00"})",
        R"({"blocks": 4096, "capacity16": "FF FF FF FF FF FF FF FF 00 00 02 00", "capacity10": "FF FF FF FF 00 00 02 00"})",
    };
    for (const auto* json : unknown) {
        Rig rig(json);
        Progress progress;
        const auto result = run(*rig.drive, Mode::quick, std::nullopt, never(), progress.callback(), rig.clock);
        Result expected(Mode::quick);
        expected.stopped = "The enclosure didn't say how big the drive is.";
        EXPECT_EQ(result, expected) << json;
        EXPECT_TRUE(progress.reports.empty());
        EXPECT_TRUE(rig.reads().empty());
        EXPECT_TRUE(rig.drive->log().notesSuccesses());
    }

    // 2^32 blocks and more: READ (16) only.
    Rig large(R"({"blocks": 4294967296, "readMs": 0})");
    const auto sixteen = run(*large.drive, Mode::quick, std::nullopt, stopOnCall(5), nullptr, large.clock);
    EXPECT_EQ(sixteen.reads, (Reads{true, 524288}));
    EXPECT_EQ(sixteen.totalBlocks, std::uint64_t{1} << 32);
}

TEST(SurfaceScanRun, NegotiationThatFindsNothing)
{
    Rig stalled(R"({"blocks": 40960, "stopsAnsweringAfterReads": 0})");
    Progress progress;
    const auto first = run(*stalled.drive, Mode::full, std::nullopt, never(), progress.callback(), stalled.clock);
    EXPECT_EQ(first.stopped, "The enclosure stopped answering Pelloran’s first read, so the drive wasn’t scanned. "
                             "This says nothing about the drive itself.");
    EXPECT_EQ(first.stalledOn, (Reads{false, 524288}));
    EXPECT_EQ(first.totalBlocks, 40960u);
    EXPECT_EQ(first.blockSize, 512);
    EXPECT_FALSE(first.map);
    EXPECT_EQ(first.readsPlanned, 0);
    EXPECT_TRUE(progress.reports.empty());

    Rig refusing(R"j({"blocks": 40960, "refuses": ["READ (10)", "READ (16)"]})j");
    const auto refused = run(*refusing.drive, Mode::quick, std::nullopt, never(), progress.callback(), refusing.clock);
    EXPECT_EQ(refused.stopped, "The enclosure refused every way Pelloran reads a drive, so it can't be scanned "
                               "through this enclosure. This says nothing about the drive itself.");
    EXPECT_FALSE(refused.stalledOn);
    EXPECT_EQ(refused.totalBlocks, 40960u);
    EXPECT_TRUE(progress.reports.empty());
    EXPECT_TRUE(refusing.drive->log().notesSuccesses());
}

TEST(SurfaceScanRun, QuickScanSpreadsItsReads)
{
    const std::uint64_t blocks = 1'000'215'216;
    Rig rig(R"({"blocks": 1000215216, "readMs": 2})");
    const auto result = run(*rig.drive, Mode::quick, std::nullopt, never(), nullptr, rig.clock);
    EXPECT_TRUE(result.finished());
    EXPECT_EQ(result.readsPlanned, 2048);
    EXPECT_EQ(result.map->count(), 2048);
    EXPECT_EQ(result.plannedBytes(), 2048u * 524288u);
    EXPECT_EQ(result.bytesRead, 2048u * 524288u);
    const auto reads = rig.reads();
    ASSERT_EQ(reads.size(), 2048u);
    for (std::size_t i = 0; i < reads.size(); ++i) {
        ASSERT_EQ(reads[i].first, static_cast<std::uint64_t>(i) * (blocks - 1024) / 2047) << i;
        ASSERT_EQ(reads[i].second, 1024u);
    }
}

TEST(SurfaceScanRun, HonoursTheReadLimit)
{
    Rig rig(R"({"blocks": 4096})");
    const auto result = run(*rig.drive, Mode::full, 131072, never(), nullptr, rig.clock);
    EXPECT_EQ(result.reads, (Reads{false, 65536}));
    EXPECT_EQ(result.readsPlanned, 32);
    for (const auto& read : rig.reads()) EXPECT_EQ(read.second, 128u);
}

// A stop is heeded before the scan reads at all: during the capacity and
// negotiation, the scan ends "Cancelled." with what it knew of the drive.
TEST(SurfaceScanRun, AStopBeforeTheReadingEndsTheScanCancelled)
{
    // An enclosure that keeps the first read waiting without saying it stopped.
    Rig rig(R"({"blocks": 40960, "stopsAnsweringAfterReads": 0, "reportsStopping": false})");
    const auto start = rig.clock.uptime();
    Progress progress;
    const auto whileNegotiating = run(
        *rig.drive, Mode::quick, std::nullopt, [&] { return rig.clock.uptime() - start >= std::chrono::seconds(20); },
        progress.callback(), rig.clock);
    EXPECT_EQ(whileNegotiating.stopped, cancelled);
    EXPECT_EQ(whileNegotiating.cancelled, true);
    EXPECT_FALSE(whileNegotiating.stalledOn) << "a stop is not the enclosure's failure";
    EXPECT_EQ(whileNegotiating.totalBlocks, 40960u);
    EXPECT_EQ(whileNegotiating.readsDone, 0);
    EXPECT_EQ(rig.reads().size(), 1u);
    EXPECT_TRUE(progress.reports.empty());

    Rig idle(R"({"blocks": 40960})");
    const auto atOnce = run(*idle.drive, Mode::full, std::nullopt, [] { return true; }, nullptr, idle.clock);
    EXPECT_EQ(atOnce.stopped, cancelled);
    EXPECT_EQ(atOnce.cancelled, true);
    EXPECT_TRUE(idle.disk->received().empty()) << "not even the capacity was asked";
}

// A drive that gave up on its read when the scan was stopped says it stopped
// answering: the read that failed is not counted and the scan ends
// "Cancelled.", not "The enclosure stopped answering.".
TEST(SurfaceScanRun, AReadGivenUpOnAStopIsNotCounted)
{
    Rig rig(R"({"blocks": 40960, "stopsAnsweringAfterReads": 6})");
    // The stop comes with the read that fails.
    const auto result = run(*rig.drive, Mode::full, std::nullopt, [&] { return rig.reads().size() > 6; }, nullptr,
                            rig.clock);
    EXPECT_EQ(result.stopped, cancelled);
    EXPECT_EQ(result.cancelled, true);
    EXPECT_EQ(result.failedReads, 0);
    EXPECT_EQ(result.readsDone, 6);
}

namespace {

// A drive that its caller gives up on as it stops the scan, as the USB
// hand-over does: from then on every command fails at once, unanswered, and
// the drive says it stopped answering, so the known-good spot cannot be read again.
class GivenUpOnStop final : public DriveKit::SCSIDrive {
public:
    explicit GivenUpOnStop(DriveKit::SCSIDrive& inner) : inner_(inner) {}
    void giveUp() { givenUp_ = true; }
    Support::Result<std::vector<std::uint8_t>, CommandFailure> command(std::span<const std::uint8_t> block,
                                                                       std::int64_t dataIn, double timeout) override
    {
        if (givenUp_) return Support::failure(CommandFailure{"given up"});
        return inner_.command(block, dataIn, timeout);
    }
    Support::Result<std::int64_t, CommandFailure> commandInto(std::span<const std::uint8_t> block,
                                                              std::span<std::uint8_t> dataIn, double timeout) override
    {
        if (givenUp_) return Support::failure(CommandFailure{"given up"});
        return inner_.commandInto(block, dataIn, timeout);
    }
    DriveKit::DiagnosticsLog& log() override { return inner_.log(); }
    bool stoppedAnswering() const override { return givenUp_ || inner_.stoppedAnswering(); }

private:
    DriveKit::SCSIDrive& inner_;
    bool givenUp_ = false;
};

} // namespace

// Stopped while failed reads are held: a read the drive answered with a
// medium error counts; one that went unanswered (the enclosure fell silent,
// though it still took the reset after it) says nothing of the drive and is dropped.
TEST(SurfaceScanRun, AStopCountsTheHeldReadsTheDriveAnswered)
{
    struct Case {
        const char* name;
        const char* disk;
        std::size_t stopAfterReadsSent; // the failed read and its first piece
        std::vector<std::uint64_t> counted;
    };
    const std::vector<Case> cases{
        {"silent from read 6 on", R"({"blocks": 40960, "stopsAnsweringAfterReads": 6, "reportsStopping": false})", 8, {}},
        {"a medium error at read 5",
         R"({"blocks": 40960, "regions": [{"firstBlock": 5120, "blocks": 1024, "answer": "unreadable"}]})", 7, {5120}},
        {"a medium error at read 5, then silence",
         R"({"blocks": 40960, "regions": [{"firstBlock": 5120, "blocks": 1024, "answer": "unreadable"}],
             "stopsAnsweringAfterReads": 7, "reportsStopping": false})",
         9, {5120}},
    };
    for (const auto& c : cases) {
        Rig rig(c.disk);
        GivenUpOnStop drive(*rig.drive);
        const auto result = run(drive, Mode::full, std::nullopt,
                                [&] {
                                    const bool stop = rig.reads().size() >= c.stopAfterReadsSent;
                                    if (stop) drive.giveUp();
                                    return stop;
                                },
                                nullptr, rig.clock);
        EXPECT_EQ(result.stopped, cancelled) << c.name;
        EXPECT_EQ(result.unreadable, c.counted) << c.name;
        EXPECT_EQ(result.failedReads, static_cast<std::int64_t>(c.counted.size())) << c.name;
        const auto regions = result.map->tally();
        const auto unreadableRegions = regions.count(State::unreadable) > 0 ? regions.at(State::unreadable) : 0;
        EXPECT_EQ(unreadableRegions, static_cast<std::int64_t>(c.counted.size())) << c.name;
    }
}
