/*
 * Checks the benchmark's order, arithmetic, transfers, failures and cleanup, mostly against a
 * scripted storage and a manual clock, so that speeds and offsets can be computed exactly. A
 * ScriptedRun passes its script to the storage and the reporter; the transfers and reports
 * recorded there are then matched up to tell which test moved which bytes. The later tests use
 * real folders for what a script cannot show: file mode, links, locks and the journal that lets a
 * later process remove leftover files.
 */
#include "BenchmarkTestSupport.h"

#include "Pelloran/rules/benchmark/TestFileJournal.h"
#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace Pelloran;
using namespace BenchmarkTesting;

namespace {

// One scripted benchmark with everything it recorded. The reporter is given the address of script,
// so script is declared before it and the object should not be copied or moved. Faults are set on
// script before run is called.
struct ScriptedRun {
    Script script;
    Support::ManualClock clock;
    RecordingReporter reporter{&script};
    std::int64_t bytesCounted = 0;

    Support::Result<BenchRuns, Bench::Failure> run(std::int64_t fileBytes, double randomSeconds,
                                                   std::size_t chunkBytes = 64 * 1024, std::uint64_t seed = 7)
    {
        // The storage lives for this call only; what it did stays in script and clock, where the
        // tests look afterwards.
        ScriptedStorage storage(script, clock);
        Bench::Request request{"/Volumes/Studio", fileBytes, randomSeconds, false,
                               [this](std::int64_t bytes, bool) { bytesCounted += bytes; }};
        const Bench::Environment environment{storage, clock, nullptr, seed, chunkBytes};
        return Bench::run(request, reporter, environment);
    }

    // The transfers of a test in every run: those between its result and the one before.
    std::vector<Transfer> transfersOf(int test) const
    {
        // Each record report closes one test and notes how many transfers had happened by then. If
        // the first two records, for tests 1 and 0, note 4 and 8, test 1 owns transfers 0 to 3 and
        // test 0 owns 4 to 7.
        std::vector<Transfer> found;
        std::size_t from = 0;
        for (const auto& report : reporter.reports) {
            if (report.kind != Report::Kind::record) continue;
            if (report.test == test) {
                found.insert(found.end(), script.transfers.begin() + static_cast<std::ptrdiff_t>(from),
                             script.transfers.begin() + static_cast<std::ptrdiff_t>(report.transfersBefore));
            }
            // Moves on at every record, also those of other tests; otherwise their transfers would
            // be counted into the next match.
            from = report.transfersBefore;
        }
        return found;
    }
};

// Which bytes of the test file, [0, size), a list of transfers moved, and how often.
std::map<std::int64_t, int> coverage(const std::vector<Transfer>& transfers, std::int64_t fileBytes)
{
    // Two transfers of 4096 bytes at 0 and 4096 give +1 at 0, -1 and +1 at 4096, and -1 at 8192.
    // The middle cancels out, which leaves one seamless range; a gap or an overlap would leave
    // extra edges.
    std::map<std::int64_t, int> edges; // +1 where a moved range begins, −1 where it ends
    for (const auto& transfer : transfers) {
        if (transfer.result <= 0) continue;
        ++edges[transfer.offset];
        // A transfer may reach past the end of the file when it moves a whole block for a shorter
        // tail, so the range is cut at the file's size.
        --edges[std::min(fileBytes, transfer.offset + transfer.result)];
    }
    // Cancelled edges must go, or a seamless range split into chunks would not compare equal to
    // its two ends.
    std::erase_if(edges, [](const auto& edge) { return edge.second == 0; });
    return edges;
}

} // namespace

TEST(Bench, RunsFourTestsThreeTimesInTheRunningOrder)
{
    ScriptedRun scripted;
    // 199,168 bytes: three full 64 KiB chunks and a tail that is no whole block.
    const auto result = scripted.run(3 * 65536 + 2560, 1.0);
    ASSERT_TRUE(result.ok()) << result.error().errorDescription.value_or("");
    const auto& runs = result.value();
    for (const auto& list : runs.samples) {
        ASSERT_EQ(list.size(), 3u);
        for (const double mbps : list) EXPECT_TRUE(std::isfinite(mbps) && mbps > 0) << mbps;
    }

    std::vector<std::pair<int, int>> recorded;
    std::map<std::pair<int, int>, std::vector<double>> liveFractions;
    for (const auto& report : scripted.reporter.reports) {
        if (report.kind == Report::Kind::record) {
            recorded.emplace_back(report.run, report.test);
            // Samples are indexed by test and then by run, the reverse of the recorded pairs.
            EXPECT_EQ(report.mbps, runs.samples[static_cast<std::size_t>(report.test)][static_cast<std::size_t>(report.run)]);
        } else {
            liveFractions[{report.run, report.test}].push_back(report.fraction);
        }
    }
    // Pairs of run and test. The sequential write, 1, comes before the sequential read, 0, because
    // the file must have its content before it is read.
    const std::vector<std::pair<int, int>> order{{0, 1}, {0, 0}, {0, 2}, {0, 3}, {1, 1}, {1, 0},
                                                 {1, 2}, {1, 3}, {2, 1}, {2, 0}, {2, 2}, {2, 3}};
    EXPECT_EQ(recorded, order);

    // A random test of 1 s reports at most every 0.2 s of its own time, moving forward, never past the end.
    for (int run = 0; run < 3; ++run) {
        for (const int test : {2, 3}) {
            const auto& fractions = liveFractions[{run, test}];
            // Steps of 0.2 s in 1 s allow reports near 0.2, 0.4, 0.6 and 0.8, and perhaps one at
            // the end. The 1e-9 below absorbs rounding.
            ASSERT_GE(fractions.size(), 4u);
            ASSERT_LE(fractions.size(), 5u);
            for (std::size_t i = 1; i < fractions.size(); ++i) EXPECT_GE(fractions[i] - fractions[i - 1], 0.2 - 1e-9);
            EXPECT_LE(fractions.back(), 1.0);
        }
    }

    // The random tests keep to the first 256 MiB at most, in whole aligned blocks, and
    // the random write's speed is its completed blocks over its time, flush included.
    for (const auto& transfer : scripted.transfersOf(2)) {
        EXPECT_EQ(transfer.kind, Transfer::Kind::read);
        EXPECT_EQ(transfer.count, 4096u);
        EXPECT_EQ(transfer.offset % 4096, 0);
        // The last start that leaves room for 4096 bytes is 199,168 - 4096 = 195,072, so no random
        // read crosses the end of the file.
        EXPECT_LT(transfer.offset, 3 * 65536 + 2560 - 4095);
    }
    const auto randomWrites = scripted.transfersOf(3);
    const double perBlock = 100e-6 + 7812e-9; // the scripted cost of one 4 KiB request
    // transfersOf gathers all three runs, which do equal work under the scripted clock, hence the
    // division by 3.
    const double blocksPerRun = static_cast<double>(randomWrites.size()) / 3;
    // The 0.001 is the scripted flush in seconds, and 1e6 turns bytes per second into MB/s. The
    // random read below has no flush: 4096 bytes in 107.812 µs are about 38 MB/s.
    EXPECT_NEAR(runs.samples[3][0], blocksPerRun * 4096 / (blocksPerRun * perBlock + 0.001) / 1e6, 1e-6);
    EXPECT_NEAR(runs.samples[2][1], 4096 / perBlock / 1e6, 1e-6);

    EXPECT_EQ(scripted.script.created.size(), 1u);
    EXPECT_TRUE(Bench::isTestFileName(scripted.script.created.front())) << scripted.script.created.front();
    EXPECT_EQ(scripted.script.removed, 1);
    // Only writes are counted: 3 × 199,168 = 597,504 bytes from the sequential writes, plus 4096
    // for each random write.
    EXPECT_EQ(scripted.bytesCounted, 3 * (3 * 65536 + 2560) + static_cast<std::int64_t>(randomWrites.size()) * 4096);
}

TEST(Bench, EveryByteOfTheFileIsWrittenAndReadWhateverItsSize)
{
    // directAtOpen says whether the file can be opened for direct i/o at all, directTails whether
    // a tail of whole 512-byte sectors may go directly too.
    struct Case {
        const char* what;
        std::int64_t fileBytes;
        std::size_t chunkBytes;
        bool directAtOpen;
        bool directTails;
    };
    // 1,755,648 is 428 blocks of 4096 and 2,560 bytes more, which is five sectors but no whole
    // block. That tail takes a different path depending on directTails, while 1000 and 4095 bytes
    // are not even whole sectors.
    const Case cases[] = {
        {"whole blocks", 3 * 4096, 64 * 1024, true, true},
        {"the real file's last chunk, tail taken directly", 8 * 1024 * 1024 + 1'755'648, 8 * 1024 * 1024, true, true},
        {"the real file's last chunk, tail refused directly", 8 * 1024 * 1024 + 1'755'648, 8 * 1024 * 1024, true, false},
        {"chunks and a 2,560-byte tail", 3 * 65536 + 2560, 64 * 1024, true, false},
        {"smaller than a block", 1000, 64 * 1024, true, false},
        {"one byte short of a block", 4095, 64 * 1024, true, true},
        {"no direct i/o at all", 3 * 65536 + 2560, 64 * 1024, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRun scripted;
        scripted.script.directAtOpen = c.directAtOpen;
        scripted.script.directTails = c.directTails;
        const auto result = scripted.run(c.fileBytes, 0.01, c.chunkBytes);
        ASSERT_TRUE(result.ok()) << result.error().errorDescription.value_or("");

        // Three runs each move [0, size) once: the edges pile up three deep at both ends only.
        const std::map<std::int64_t, int> expected{{0, 3}, {c.fileBytes, -3}};
        // Equal edges mean a depth of exactly three from 0 to the end: no byte left out, none
        // moved twice in a run.
        EXPECT_EQ(coverage(scripted.transfersOf(1), c.fileBytes), expected);
        EXPECT_EQ(coverage(scripted.transfersOf(0), c.fileBytes), expected);
        // Direct transfers that succeeded start on a block and move whole blocks, or 512-byte sectors when allowed.
        for (const auto& transfer : scripted.script.transfers) {
            // Buffered transfers have no alignment to keep, and a direct try that was refused
            // moved nothing.
            if (!transfer.direct || transfer.result < 0) continue;
            EXPECT_EQ(transfer.offset % 4096, 0) << transfer.offset;
            EXPECT_EQ(transfer.count % (c.directTails ? 512 : 4096), 0u) << transfer.count;
        }
        // What went through the page cache was dropped from it.
        const bool anyCached = std::any_of(scripted.script.transfers.begin(), scripted.script.transfers.end(),
                                           [](const Transfer& transfer) { return !transfer.direct; });
        // Holds both ways: a run with direct transfers alone, such as whole blocks, must not drop
        // the cache at all.
        EXPECT_EQ(scripted.script.cacheDrops > 0, anyCached);
    }
}

TEST(Bench, RandomOffsetsComeFromOneSeededGenerator)
{
    auto offsets = [](std::uint64_t seed) {
        ScriptedRun scripted;
        // At about 108 µs a read, 0.05 s gives some 460 draws in each of three runs, plenty to hit
        // all 64 blocks.
        EXPECT_TRUE(scripted.run(64 * 4096, 0.05, 64 * 1024, seed).ok());
        std::vector<std::int64_t> found;
        for (const auto& transfer : scripted.transfersOf(2)) found.push_back(transfer.offset);
        // The file name is compared as well, since it too must follow from the seed.
        return std::make_pair(found, scripted.script.created.front());
    };
    const auto [first, firstName] = offsets(11);
    const auto [again, againName] = offsets(11);
    const auto [other, otherName] = offsets(12);
    EXPECT_EQ(first, again);
    EXPECT_EQ(firstName, againName);
    EXPECT_NE(first, other);
    EXPECT_NE(firstName, otherName);
    // 64 blocks, drawn evenly: every block turns up in a few hundred draws.
    EXPECT_EQ(std::set<std::int64_t>(first.begin(), first.end()).size(), 64u);

    // The count is size / 4096 rounded down, held between 1 and 65,536. 8191 gives 1 and 8192
    // gives 2; 1,000,000,000 would give 244,140 and is capped. The lower bound keeps the range to
    // draw from non-empty for tiny files.
    const std::pair<std::int64_t, std::int64_t> blocks[] = {
        {0, 1}, {4095, 1}, {4096, 1}, {8191, 1}, {8192, 2}, {268'435'456, 65'536}, {1'000'000'000, 65'536},
    };
    for (const auto& [size, count] : blocks) EXPECT_EQ(Bench::randomBlocks(size), count) << size;
}

TEST(Bench, FailuresStopWithTheirTextAndRemoveTheFile)
{
    struct Case {
        const char* what;
        std::function<void(Script&)> setUp;
        const char* text;
        std::size_t filesCreated;
    };
    // A taken name is tried again under new names, four in all, while a refused permission stops
    // at the first. A write that moves nothing counts as a full volume, so it cannot loop forever.
    // The limits of 100,000 and 70,000 both fall inside the second 64 KiB chunk.
    const Case cases[] = {
        {"the file cannot be made", [](Script& s) { s.createError = EACCES; },
         "Couldn\u2019t create the test file (Permission denied).", 1},
        {"every name is taken", [](Script& s) { s.createError = EEXIST; }, "Couldn\u2019t create the test file (File exists).", 4},
        {"the volume fills up", [](Script& s) { s.fullAfterBytes = 100'000; }, "Writing the test file failed. Is the volume full?", 1},
        {"a write moves nothing", [](Script& s) { s.writeZeroAt = 65536; }, "Writing the test file failed. Is the volume full?", 1},
        {"the flush fails", [](Script& s) { s.flushError = EIO; }, "Writing the test file failed. Is the volume full?", 1},
        {"a random write fails", [](Script& s) { s.randomWriteError = ENOSPC; },
         "Writing the test file failed. Is the volume full?", 1},
        {"the file reads back short", [](Script& s) { s.readEndsAt = 70'000; },
         "Reading the test file stopped early: it came back shorter than written.", 1},
        {"reading fails", [](Script& s) { s.readError = EIO; }, "Reading the test file failed (Input/output error).", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRun scripted;
        c.setUp(scripted.script);
        const auto result = scripted.run(3 * 65536 + 2560, 0.01);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().errorDescription, c.text);
        EXPECT_EQ(scripted.script.created.size(), c.filesCreated);
        // No name may be tried twice, or the retries after a taken name would be wasted.
        EXPECT_EQ(std::set<std::string>(scripted.script.created.begin(), scripted.script.created.end()).size(),
                  c.filesCreated);
        // Where creation failed there is no file of ours, so nothing may be removed.
        EXPECT_EQ(scripted.script.removed, scripted.script.createError ? 0 : 1);
    }

    // Every byte that reached the volume before it filled is counted as written.
    ScriptedRun full;
    full.script.fullAfterBytes = 100'000;
    EXPECT_FALSE(full.run(3 * 65536 + 2560, 0.01).ok());
    // The first chunk brings 65,536 bytes and the cut-off second one 34,464; the partial write has
    // to be counted too.
    EXPECT_EQ(full.bytesCounted, 100'000);
}

TEST(Bench, StepsFollowTheRunningOrderAndStayAtTheEnd)
{
    // Each row holds the finished test, its run, and the step after it as run and test. After test
    // 3 of run 0 comes {1, 1}; after test 3 of the last run the step stays at {2, 3}.
    const std::tuple<int, int, Bench::Step> steps[] = {
        {1, 0, {0, 0}}, {0, 0, {0, 2}}, {2, 0, {0, 3}}, {3, 0, {1, 1}}, {3, 1, {2, 1}}, {3, 2, {2, 3}}, {0, 2, {2, 2}},
    };
    for (const auto& [after, run, next] : steps) EXPECT_EQ(Bench::step(after, run), next) << after << " " << run;
}

TEST(Bench, OnARealFolder)
{
    TestSupport::TemporaryFolder folder;
    Support::ScopedMemoryLog log;
    // Looks at the folder from inside the first record, while the benchmark still has its file
    // open. The -1 in sweptWhileRunning would show that no record ever came.
    struct Peek final : Bench::Reporter {
        std::filesystem::path folder;
        std::vector<std::string> names;
        mode_t mode = 0;
        int records = 0;
        TestFileJournal* journal = nullptr;
        int sweptWhileRunning = -1;
        void showLive(int, int, double, double) override {}
        void record(int, int, double) override
        {
            if (records++ > 0) return;
            // Sweeps that come while it runs (another benchmark starting) leave its file alone.
            sweptWhileRunning = Bench::sweepFolder(folder) + static_cast<int>(journal->sweep());
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                names.push_back(entry.path().filename().string());
                struct stat info {};
                // lstat does not follow links, so a link in place of the file would show in the
                // mode.
                if (Bench::isTestFileName(names.back()) && ::lstat(entry.path().c_str(), &info) == 0) mode = info.st_mode;
            }
        }
    } reporter;
    reporter.folder = folder.path();
    TestFileJournal journal(folder / "journal.json");
    reporter.journal = &journal;
    std::int64_t written = 0;
    const std::int64_t fileBytes = 2 * 8 * 1024 * 1024 + 1'755'648;
    Bench::Request request{folder.path(), fileBytes, 0.05, false, [&](std::int64_t bytes, bool) { written += bytes; }};
    // The chunk size is left at its default here, and the journal is the same object that Peek
    // sweeps.
    const Bench::Environment environment{HostBenchStorage::shared(), Support::SystemClock::shared(), &journal, 99};

    const auto result = Bench::run(request, reporter, environment);
    ASSERT_TRUE(result.ok()) << result.error().errorDescription.value_or("");
    for (const auto& list : result.value().samples) {
        ASSERT_EQ(list.size(), 3u);
        for (const double mbps : list) EXPECT_TRUE(std::isfinite(mbps) && mbps > 0) << mbps;
    }
    // While it ran: one private regular file; afterwards nothing is left, on disk or in the journal.
    EXPECT_EQ(reporter.sweptWhileRunning, 0);
    // The test file and journal.json, which lies in the same folder.
    ASSERT_EQ(reporter.names.size(), 2u);
    const auto testFile = std::find_if(reporter.names.begin(), reporter.names.end(), Bench::isTestFileName);
    ASSERT_NE(testFile, reporter.names.end());
    EXPECT_TRUE(S_ISREG(reporter.mode) && (reporter.mode & 0777) == 0600) << std::oct << reporter.mode;
    EXPECT_FALSE(std::filesystem::exists(folder / *testFile));
    EXPECT_TRUE(journal.entries().empty());
    // A lower bound, because the random writes add an amount that depends on the real disk.
    EXPECT_GE(written, 3 * fileBytes);
    // Passes whether direct i/o was granted or refused, as the text logged on a refusal holds
    // these words too.
    EXPECT_TRUE(log.sink().contains("direct i/o")) << "the log says which kind of i/o ran";
}

TEST(Bench, CreatesItsFileExclusivelyWithoutFollowingLinks)
{
    TestSupport::TemporaryFolder folder;
    // The name the seed gives first, taken by a link to a file that must stay untouched.
    ScriptedRun scripted;
    // A scripted run with seed 5 reveals the first name that seed gives; the real run below uses
    // the same seed and so meets the link at its first try. It must move on to another name, as
    // writing through the link would destroy the file behind it.
    ASSERT_TRUE(scripted.run(4096, 0.01, 64 * 1024, 5).ok());
    const std::string firstName = scripted.script.created.front();
    TestSupport::writeFile(folder / "precious", "keep me");
    std::filesystem::create_symlink(folder / "precious", folder / firstName);

    RecordingReporter reporter;
    Bench::Request request{folder.path(), 3 * 4096, 0.01, false, {}};
    const Bench::Environment environment{HostBenchStorage::shared(), Support::SystemClock::shared(), nullptr, 5, 64 * 1024};
    ASSERT_TRUE(Bench::run(request, reporter, environment).ok());
    EXPECT_EQ(TestSupport::readFile(folder / "precious"), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / firstName)); // a link is never ours to remove
}

TEST(Bench, SweepsOnlyTheTestFilesEarlierRunsLeft)
{
    TestSupport::TemporaryFolder folder;
    const auto file = [&](const std::string& name) {
        TestSupport::writeFile(folder / name, "x");
        return folder / name;
    };
    // A test file's name has exactly eight upper-case hexadecimal digits before .tmp; the
    // lower-case and the longer name below each miss this by a little.
    const auto stale = file(".pelloran-benchmark-0A1B2C3D.tmp");
    const auto held = file(".pelloran-benchmark-FFFFFFFF.tmp");
    const auto lowerCase = file(".pelloran-benchmark-0a1b2c3d.tmp");
    const auto longer = file(".pelloran-benchmark-0A1B2C3D.tmp2");
    const auto other = file("notes.txt");
    // Right names on the wrong kinds of entry: neither a link nor a folder may be swept.
    std::filesystem::create_symlink(other, folder / ".pelloran-benchmark-12345678.tmp");
    std::filesystem::create_directory(folder / ".pelloran-benchmark-87654321.tmp");
    // A benchmark still running holds its file locked.
    const int holder = ::open(held.c_str(), O_RDONLY);
    // flock belongs to the open file, not to the process, so this lock also blocks a sweep from
    // the same process and can stand for another running benchmark.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    EXPECT_EQ(Bench::sweepFolder(folder.path()), 1);
    EXPECT_FALSE(std::filesystem::exists(stale));
    for (const auto& kept : {held, lowerCase, longer, other}) EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / ".pelloran-benchmark-12345678.tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / ".pelloran-benchmark-87654321.tmp"));
    EXPECT_EQ(Bench::removeTestFile(held), Bench::Removal::inUse);
    ::close(holder);
    // Closing the descriptor released the lock, so the same call now succeeds.
    EXPECT_EQ(Bench::removeTestFile(held), Bench::Removal::removed);
    EXPECT_EQ(Bench::removeTestFile(other), Bench::Removal::leftAlone);

    // The journal follows a killed process's files wherever they were; a volume
    // that is not there now keeps its entry for later.
    TestFileJournal journal(folder / "data" / "benchmark-test-files.json");
    const auto elsewhere = file(".pelloran-benchmark-00000001.tmp");
    const auto unplugged = std::filesystem::path("/nonexistent-volume/.pelloran-benchmark-00000002.tmp");
    EXPECT_TRUE(journal.add(elsewhere));
    EXPECT_TRUE(journal.add(unplugged));
    EXPECT_TRUE(journal.add(folder / ".pelloran-benchmark-00000003.tmp")); // already gone
    // A second object on the same path knows the entries only from the disk, so add must have
    // stored them at once.
    TestFileJournal afterRestart(folder / "data" / "benchmark-test-files.json");
    // Counts files really removed: the entry already gone is dropped without counting, and the one
    // whose folder is missing stays.
    EXPECT_EQ(afterRestart.sweep(), 1u);
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
    EXPECT_EQ(afterRestart.entries(), std::vector<std::string>{unplugged.string()});
    // Forgetting the last entry deletes the journal file itself; no empty one is left.
    afterRestart.forget(unplugged);
    EXPECT_FALSE(std::filesystem::exists(folder / "data" / "benchmark-test-files.json"));

    // A journal that cannot be read is moved aside, never followed.
    TestSupport::writeFile(folder / "data" / "benchmark-test-files.json", R"({"files": [42]})");
    TestFileJournal damaged(folder / "data" / "benchmark-test-files.json");
    EXPECT_TRUE(damaged.entries().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "data" / "benchmark-test-files.json"));
}
