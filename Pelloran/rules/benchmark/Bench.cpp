/*
 * Measures how fast a folder's volume writes and reads by timing four tests on a temporary file
 * filled from random buffers. TestBed::open makes the buffers, clears old test files and creates
 * the new one; measure then runs one test, and run() goes through all of them for each run,
 * stopping at the first failure. The tests move their data through Transfers, which chooses
 * between direct I/O and the page cache, and they share one file, two buffers and one random
 * generator. A sequential write has to come before the reads, which otherwise find nothing in the
 * file. Destroying the test bed removes the file.
 */
#include "Pelloran/rules/benchmark/Bench.h"

#include "Platform/memory/AlignedBuffer.h"
#include "Pelloran/rules/benchmark/BenchStorage.h"
#include "Pelloran/rules/benchmark/TestFileCleanup.h"
#include "Pelloran/rules/benchmark/TestFileJournal.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/Logger.h"
#include "Support/Numbers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <random>

namespace Pelloran::Bench {

using Platform::AlignedBuffer;

namespace {

// The logger is built on first use and shared from then on.
const Support::Logger& benchLog()
{
    static const Support::Logger logger{"benchmark"};
    return logger;
}

// The system's English text for an error number ("No space left on device").
std::string systemText(int error)
{
    // Null for a number the C library does not know; the text then becomes, for example, "error
    // 9999".
    const char* description = ::strerrordesc_np(error);
    return description ? description : "error " + std::to_string(error);
}

// Also used with ENOMEM when the transfer buffers cannot be made.
Failure createFailure(int error)
{
    return {formatted("Couldn\u2019t create the test file (%@).", {systemText(error)})};
}
// Carries no error number; the write tests log the system's text before they return it.
Failure writeFailure() { return {text("Writing the test file failed. Is the volume full?")}; }
Failure readFailure(int error) { return {formatted("Reading the test file failed (%@).", {systemText(error)})}; }
Failure shortReadFailure()
{
    return {text("Reading the test file stopped early: it came back shorter than written.")};
}
Failure quitFailure() { return {text("The benchmark stopped because Pelloran is quitting.")}; }

// Decimal megabytes: 102,400,000 bytes in 2 s give 51.2. A time of zero gives 0 instead of a
// division by zero.
double megabytesPerSecond(double bytes, double seconds) { return seconds > 0 ? bytes / seconds / 1e6 : 0; }

// A block index drawn uniformly from 0 to n − 1 without bias: the high word
// of a 64-bit draw times n, drawn again while the low word falls in the
// short first stretch.
std::uint64_t drawBelow(std::mt19937_64& random, std::uint64_t n)
{
    auto product = static_cast<Support::Numbers::UInt128>(random()) * n;
    auto low = static_cast<std::uint64_t>(product);
    // The threshold is smaller than n, so a low word of n or more needs no redraw and the costly
    // remainder is skipped.
    if (low < n) {
        // Unsigned arithmetic wraps 0 − n to 2^64 − n. For n = 3 the threshold is 1, so just a low
        // word of 0 is drawn again; for a power of two it is 0 and nothing is redrawn.
        const std::uint64_t threshold = (0 - n) % n; // (2^64 − n) mod n
        while (low < threshold) {
            product = static_cast<Support::Numbers::UInt128>(random()) * n;
            low = static_cast<std::uint64_t>(product);
        }
    }
    // The product is below 2^64 times n, so its high word is below n.
    return static_cast<std::uint64_t>(product >> 64);
}

// Takes eight bytes from each draw and cuts the last one to what is left. Random bytes barely
// compress, so a drive or file system that compresses data gains next to nothing from them.
void fillRandom(AlignedBuffer& buffer, std::mt19937_64& random)
{
    std::byte* bytes = buffer.pointer();
    std::size_t left = buffer.count();
    while (left > 0) {
        const std::uint64_t value = random();
        const std::size_t count = std::min(left, sizeof value);
        std::memcpy(bytes, &value, count);
        bytes += count;
        left -= count;
    }
}

// Uses the upper 32 bits of a draw, padded to eight hexadecimal digits: 0x2A becomes "0000002A".
// The leading dot hides the file in ordinary listings.
std::string newTestFileName(std::mt19937_64& random)
{
    return fmt::format(".pelloran-benchmark-{:08X}.tmp", static_cast<std::uint32_t>(random() >> 32));
}

// Each test reports at once and then at most every 0.2 s.
class LiveThrottle {
public:
    // The first call passes the interval test because last_ starts at minus infinity. A call at
    // elapsed 0 returns false, as no speed exists yet, but still starts the interval; the random
    // tests ask before their first transfer, so their first report comes one interval later.
    bool due(double elapsed)
    {
        if (elapsed - last_ < liveReportSeconds) return false;
        last_ = elapsed;
        return elapsed > 0;
    }

private:
    double last_ = -std::numeric_limits<double>::infinity();
};

} // namespace

// The test bed's parts: named, so the test bed's state can hold them.
namespace testBedParts {

// Transfers of the test file. With direct I/O a request starts on an aligned
// offset and moves whole aligned blocks; the tail of a file whose size is no
// multiple of the alignment goes directly when the file system takes it, else
// through the page cache, which is dropped for it once flushed. Without direct
// I/O every transfer goes through the page cache and what was read is dropped
// at once, so no test reads from memory.
class Transfers {
public:
    // Keeps a reference to the file, which must outlive this object; the folder serves the log
    // message alone.
    Transfers(BenchFile& file, std::size_t alignment, std::string folder)
        : file_(file), alignment_(alignment), folder_(std::move(folder))
    {
    }

    // Returns the bytes moved, possibly fewer than asked, or a negative error number. Callers go
    // on from the returned count, which is how the tail of a chunk gets its own call.
    std::int64_t write(const std::byte* buffer, std::size_t count, std::int64_t offset)
    {
        if (!file_.isDirect()) {
            cachedWrites_ = true;
            return file_.writeAt(buffer, count, offset);
        }
        if (aligned(offset) && count >= alignment_) {
            // With an alignment of 4,096, a count of 10,000 sends 8,192 bytes here; the other
            // 1,808 come with the caller's next call and take the tail path below.
            const std::int64_t done = file_.writeAt(buffer, count - count % alignment_, offset);
            // An aligned request refused with EINVAL means that direct I/O does not work here at
            // all, so the whole file changes to buffered transfers and the request is repeated. If
            // the change fails, the error goes to the caller.
            if (done != -EINVAL || !giveUpDirect()) return done;
            cachedWrites_ = true;
            return file_.writeAt(buffer, count, offset);
        }
        // A request that is unaligned or shorter than a block is tried directly first; a refusal
        // sends just this transfer through the cache.
        const std::int64_t done = file_.writeAt(buffer, count, offset);
        if (done != -EINVAL) return done;
        return throughCache([&] { return file_.writeAt(buffer, count, offset); }, true);
    }

    // `room` is the buffer's whole size, which a direct tail read may fill up to an aligned length.
    std::int64_t read(std::byte* buffer, std::size_t count, std::size_t room, std::int64_t offset)
    {
        if (!file_.isDirect()) return readCached(buffer, count, offset);
        if (aligned(offset) && count >= alignment_) {
            const std::int64_t done = file_.readAt(buffer, count - count % alignment_, offset);
            if (done != -EINVAL || !giveUpDirect()) return done;
            return readCached(buffer, count, offset);
        }
        // 1,808 bytes at an alignment of 4,096 round up to 4,096. The longer read needs that much
        // room in the buffer and may return more than was asked.
        const std::size_t rounded = (count + alignment_ - 1) / alignment_ * alignment_;
        const bool roundUp = aligned(offset) && rounded <= room;
        const std::int64_t done = file_.readAt(buffer, roundUp ? rounded : count, offset);
        // Bytes that came from rounding up are not counted, so the caller's position never runs
        // past what it asked for.
        if (done >= 0) return std::min<std::int64_t>(done, static_cast<std::int64_t>(count));
        if (done != -EINVAL) return done;
        return throughCache([&] { return readCached(buffer, count, offset); }, false);
    }

    // After a flush: what went through the page cache leaves it.
    void flushed(std::int64_t fileBytes)
    {
        // Has to follow a flush, because the kernel keeps pages that are not yet written to the
        // drive.
        if (cachedWrites_) file_.dropCache(0, fileBytes);
        // Stays true while the file is buffered, since later writes pass through the cache too;
        // with direct I/O it waits for the next write that falls back.
        cachedWrites_ = !file_.isDirect();
    }

private:
    bool aligned(std::int64_t offset) const { return offset % static_cast<std::int64_t>(alignment_) == 0; }

    std::int64_t readCached(std::byte* buffer, std::size_t count, std::int64_t offset)
    {
        const std::int64_t done = file_.readAt(buffer, count, offset);
        // Drops just the range that was read, so a later read of the same block goes to the drive
        // again.
        if (done > 0) file_.dropCache(offset, done);
        return done;
    }

    // The file system took the direct open but refuses direct transfers.
    bool giveUpDirect()
    {
        // Lasting, unlike throughCache: once isDirect() is false, read and write take their
        // buffered branch first and do not come back here, so the notice appears once.
        if (!file_.setDirect(false)) return false;
        benchLog().notice("the file system of {} refuses direct transfers; buffered i/o with the page cache dropped",
                          folder_);
        return true;
    }

    // Turns direct I/O off for one transfer and on again, so the whole blocks that follow still go
    // directly. If it cannot be turned off, the caller gets the EINVAL that led here.
    template <class Transfer>
    std::int64_t throughCache(Transfer transfer, bool writing)
    {
        if (!file_.setDirect(false)) return -EINVAL;
        const std::int64_t done = transfer();
        file_.setDirect(true);
        if (writing) cachedWrites_ = true;
        return done;
    }

    BenchFile& file_;
    std::size_t alignment_;
    std::string folder_;
    // Set by writes through the page cache, so that flushed() knows whether there is something to
    // drop.
    bool cachedWrites_ = false;
};

// Runs one test at a time. The request, reporter, clock, file, buffers and generator are held by
// reference and must outlive it. Each test returns a failure, or nothing after setting its speed.
class Benchmark {
public:
    Benchmark(const Request& request, Reporter& reporter, const Environment& environment, BenchFile& file,
              AlignedBuffer& large, AlignedBuffer& small, std::mt19937_64& random)
        : request_(request), reporter_(reporter), clock_(environment.clock), file_(file),
          io_(file, AlignedBuffer::alignment(), request.folder.string()), large_(large), small_(small),
          random_(random), fileBytes_(request.fileBytes), blocks_(randomBlocks(request.fileBytes))
    {
    }

    Support::Result<double, Failure> measure(int run, int test)
    {
        double mbps = 0;
        std::optional<Failure> failed;
        switch (test) {
        case BenchTest::sequentialWrite: failed = sequentialWrite(run, mbps); break;
        case BenchTest::sequentialRead: failed = sequentialRead(run, mbps); break;
        case BenchTest::randomRead: failed = randomRead(run, mbps); break;
        // A test number other than the three above runs the random write.
        default: failed = randomWrite(run, mbps); break;
        }
        if (failed) return Support::failure(std::move(*failed));
        // Reached after success alone, so a failed test leaves no reading with the reporter.
        reporter_.record(run, test, mbps);
        return mbps;
    }

private:
    void countWrites(std::int64_t bytes) const
    {
        // The callback is optional; an empty one would throw when called.
        if (request_.countWrites) request_.countWrites(bytes, request_.internal);
    }

    double fraction(std::int64_t done) const
    {
        // An empty file counts as complete, which avoids dividing by zero.
        return fileBytes_ > 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(fileBytes_)) : 1.0;
    }

    std::optional<Failure> sequentialWrite(int run, double& mbps)
    {
        file_.adviseRandomAccess(false);
        LiveThrottle live;
        std::int64_t written = 0;
        const auto start = clock_.uptime();
        while (written < fileBytes_) {
            if (TestFileCleanup::quitting()) return quitFailure();
            // A file of 10,000,000 bytes with a buffer of 4,194,304 takes two full chunks and one
            // of 1,611,392. With direct I/O aligned to 4,096, that last one splits into 1,609,728
            // bytes and a tail of 1,664.
            const auto length = static_cast<std::size_t>(
                std::min<std::int64_t>(fileBytes_ - written, static_cast<std::int64_t>(large_.count())));
            const std::int64_t done = io_.write(large_.pointer(), length, written);
            // Zero counts as a failure too, since the position would not move and the loop would
            // never end.
            if (done <= 0) {
                benchLog().error("writing the test file at byte {} failed: {}", written,
                                 done < 0 ? systemText(static_cast<int>(-done)) : "nothing written");
                return writeFailure();
            }
            written += done;
            countWrites(done);
            const double elapsed = clock_.secondsSince(start);
            if (live.due(elapsed)) {
                reporter_.showLive(run, BenchTest::sequentialWrite, megabytesPerSecond(static_cast<double>(written), elapsed),
                                   fraction(written));
            }
        }
        // The flush belongs to the timed part: without it the speed would include data still
        // waiting in memory. The live figures lack it, so the final one can be lower.
        if (const int error = file_.flush(); error != 0) {
            benchLog().error("flushing the test file failed: {}", systemText(error));
            return writeFailure();
        }
        // Taken before the cache is dropped, so that work does not count against the drive.
        const double elapsed = clock_.secondsSince(start);
        io_.flushed(fileBytes_);
        mbps = megabytesPerSecond(static_cast<double>(fileBytes_), elapsed);
        return std::nullopt;
    }

    std::optional<Failure> sequentialRead(int run, double& mbps)
    {
        file_.adviseRandomAccess(false);
        LiveThrottle live;
        std::int64_t read = 0;
        const auto start = clock_.uptime();
        while (read < fileBytes_) {
            if (TestFileCleanup::quitting()) return quitFailure();
            const auto length = static_cast<std::size_t>(
                std::min<std::int64_t>(fileBytes_ - read, static_cast<std::int64_t>(large_.count())));
            // Passes the whole buffer size as room, which lets a short tail be read as a full
            // aligned block.
            const std::int64_t done = io_.read(large_.pointer(), length, large_.count(), read);
            if (done < 0) {
                benchLog().error("reading the test file at byte {} failed: {}", read, systemText(static_cast<int>(-done)));
                return readFailure(static_cast<int>(-done));
            }
            // The file ended before fileBytes_; going on would repeat the same empty read for
            // ever.
            if (done == 0) {
                benchLog().error("the test file ended at byte {} of {}", read, fileBytes_);
                return shortReadFailure();
            }
            read += done;
            const double elapsed = clock_.secondsSince(start);
            if (live.due(elapsed)) {
                reporter_.showLive(run, BenchTest::sequentialRead, megabytesPerSecond(static_cast<double>(read), elapsed),
                                   fraction(read));
            }
        }
        mbps = megabytesPerSecond(static_cast<double>(read), clock_.secondsSince(start));
        return std::nullopt;
    }

    // Starts on a whole block within the first blocks_ blocks, so offsets are multiples of
    // blockBytes.
    std::int64_t randomOffset()
    {
        return static_cast<std::int64_t>(drawBelow(random_, static_cast<std::uint64_t>(blocks_))) *
               static_cast<std::int64_t>(blockBytes);
    }

    std::optional<Failure> randomRead(int run, double& mbps)
    {
        file_.adviseRandomAccess(true);
        LiveThrottle live;
        std::int64_t completed = 0;
        const auto start = clock_.uptime();
        double elapsed = 0;
        // The time is checked between transfers, so the last one may run past randomSeconds; the
        // speed is divided by the time really taken. With zero seconds nothing is read and the
        // speed is 0.
        while (elapsed < request_.randomSeconds) {
            if (TestFileCleanup::quitting()) return quitFailure();
            if (live.due(elapsed)) {
                reporter_.showLive(run, BenchTest::randomRead,
                                   megabytesPerSecond(static_cast<double>(completed * 4096), elapsed),
                                   std::min(1.0, elapsed / request_.randomSeconds));
            }
            const std::int64_t offset = randomOffset();
            const std::int64_t done = io_.read(small_.pointer(), blockBytes, small_.count(), offset);
            // A read that returns part of a block is no failure, but it adds nothing to the speed
            // while its time still counts.
            if (done == static_cast<std::int64_t>(blockBytes)) {
                ++completed;
            } else if (done < 0) {
                benchLog().error("reading the test file at byte {} failed: {}", offset, systemText(static_cast<int>(-done)));
                return readFailure(static_cast<int>(-done));
            } else if (done == 0) {
                benchLog().error("a read of the test file at byte {} gave nothing", offset);
                return shortReadFailure();
            }
            elapsed = clock_.secondsSince(start);
        }
        mbps = megabytesPerSecond(static_cast<double>(completed * 4096), elapsed);
        return std::nullopt;
    }

    std::optional<Failure> randomWrite(int run, double& mbps)
    {
        file_.adviseRandomAccess(true);
        LiveThrottle live;
        // Two tallies: whole blocks give the speed, while the bytes written, partial blocks
        // included, go to countWrites.
        std::int64_t completed = 0;
        std::int64_t written = 0;
        const auto start = clock_.uptime();
        double elapsed = 0;
        while (elapsed < request_.randomSeconds) {
            if (TestFileCleanup::quitting()) return quitFailure();
            if (live.due(elapsed)) {
                reporter_.showLive(run, BenchTest::randomWrite,
                                   megabytesPerSecond(static_cast<double>(completed * 4096), elapsed),
                                   std::min(1.0, elapsed / request_.randomSeconds));
            }
            const std::int64_t offset = randomOffset();
            const std::int64_t done = io_.write(small_.pointer(), blockBytes, offset);
            if (done <= 0) {
                benchLog().error("writing the test file at byte {} failed: {}", offset,
                                 done < 0 ? systemText(static_cast<int>(-done)) : "nothing written");
                // Blocks written before the failure did reach the file, so they are still
                // reported.
                countWrites(written);
                return writeFailure();
            }
            written += done;
            if (done == static_cast<std::int64_t>(blockBytes)) ++completed;
            elapsed = clock_.secondsSince(start);
        }
        if (const int error = file_.flush(); error != 0) {
            benchLog().error("flushing the test file failed: {}", systemText(error));
            countWrites(written);
            return writeFailure();
        }
        // Includes the flush: 25,000 blocks of 4,096 bytes in 4 s plus 1 s of flushing give 20.48
        // MB/s, not 25.6.
        elapsed = clock_.secondsSince(start);
        io_.flushed(fileBytes_);
        countWrites(written);
        mbps = megabytesPerSecond(static_cast<double>(completed * 4096), elapsed);
        return std::nullopt;
    }

    const Request& request_;
    Reporter& reporter_;
    const Support::Clock& clock_;
    BenchFile& file_;
    Transfers io_;
    AlignedBuffer& large_;
    AlignedBuffer& small_;
    std::mt19937_64& random_;
    std::int64_t fileBytes_;
    // At least 1, as drawBelow needs a range to draw from.
    std::int64_t blocks_;
};

// Removes the test file and its journal entry on every way out.
class TestFileHold {
public:
    TestFileHold(std::unique_ptr<BenchFile> file, std::filesystem::path path, TestFileJournal* journal)
        : file_(std::move(file)), path_(std::move(path)), journal_(journal)
    {
    }
    ~TestFileHold()
    {
        // The file goes before its journal entry: if the program dies between the two, the entry
        // remains for a later sweep. Without a journal there is nothing to forget.
        file_->remove();
        if (journal_) journal_->forget(path_);
    }
    // Two holds on one file would remove it while the other still uses it.
    TestFileHold(const TestFileHold&) = delete;
    TestFileHold& operator=(const TestFileHold&) = delete;

    BenchFile& file() const { return *file_; }

private:
    std::unique_ptr<BenchFile> file_;
    std::filesystem::path path_;
    TestFileJournal* journal_;
};

} // namespace testBedParts

std::int64_t randomBlocks(std::int64_t fileBytes)
{
    // With blocks of 4,096 bytes, a file of 10,000 has 2 whole blocks; a file smaller than one
    // block still gives 1, and large files stop at maxRandomBlocks.
    return std::clamp<std::int64_t>(fileBytes / static_cast<std::int64_t>(blockBytes), 1, maxRandomBlocks);
}

Step step(int afterTest, int run)
{
    switch (afterTest) {
    case BenchTest::sequentialWrite: return {run, BenchTest::sequentialRead};
    case BenchTest::sequentialRead: return {run, BenchTest::randomRead};
    case BenchTest::randomRead: return {run, BenchTest::randomWrite};
    default: break;
    }
    // Runs count from 0. With three runs, the last test of run 0 leads to the first test of run 1,
    // while the last test of run 2 returns itself, so the result always names an existing step.
    if (run + 1 < runCount) return {run + 1, Bench::order.front()};
    return {runCount - 1, Bench::order.back()};
}

// Owns what the benchmark refers to, so the order of the members matters: benchmark comes last, is
// built from the finished members and is destroyed first. The hold then removes the file. The
// constructor passes the member `request`, not the caller's object, so the reference lasts.
struct TestBed::State {
    State(const Request& givenRequest, Reporter& reporter, const Environment& environment,
          std::unique_ptr<AlignedBuffer> largeBuffer, std::unique_ptr<AlignedBuffer> smallBuffer,
          std::mt19937_64 generator, std::unique_ptr<BenchFile> file, std::filesystem::path path)
        : request(givenRequest), random(generator), large(std::move(largeBuffer)), small(std::move(smallBuffer)),
          hold(std::move(file), std::move(path), environment.journal),
          benchmark(request, reporter, environment, hold.file(), *large, *small, random)
    {
    }

    Request request;
    std::mt19937_64 random;
    std::unique_ptr<AlignedBuffer> large;
    std::unique_ptr<AlignedBuffer> small;
    testBedParts::TestFileHold hold;
    testBedParts::Benchmark benchmark;
};

TestBed::TestBed(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because the unique_ptr needs the complete State to delete it.
TestBed::~TestBed() = default;

Support::Result<std::unique_ptr<TestBed>, Failure> TestBed::open(const Request& request, Reporter& reporter,
                                                                 const Environment& environment)
{
    std::mt19937_64 random(environment.seed);
    // At least one alignment unit, so that full chunks can go directly instead of taking the tail
    // path each time.
    auto large = AlignedBuffer::make(std::max(environment.chunkBytes, AlignedBuffer::alignment()));
    auto small = AlignedBuffer::make(blockBytes);
    if (!large || !small) return Support::failure(createFailure(ENOMEM));
    fillRandom(*large, random);
    fillRandom(*small, random);

    // What earlier runs left behind goes first.
    if (environment.journal) environment.journal->sweep();
    // Both sweeps run before the new name is journalled or created, so neither can meet the new
    // file.
    if (const int swept = sweepFolder(request.folder); swept > 0) {
        benchLog().notice("removed {} test files that earlier benchmarks left in {}", swept, request.folder.string());
    }

    std::unique_ptr<BenchFile> created;
    std::filesystem::path path;
    for (int attempt = 0; !created; ++attempt) {
        const std::string name = newTestFileName(random);
        path = request.folder / name;
        // Journalled before the file exists, so a crash right after creation still leaves a trace;
        // a failed attempt takes the entry back.
        if (environment.journal) environment.journal->add(path);
        auto made = environment.storage.create(request.folder, name);
        if (made.ok()) {
            created = std::move(made).value();
            break;
        }
        if (environment.journal) environment.journal->forget(path);
        // A name already in use is drawn again, up to four attempts in all; other errors end at
        // once.
        if (made.error() != EEXIST || attempt == 3) {
            benchLog().error("cannot create a test file in {}: {}", request.folder.string(), systemText(made.error()));
            return Support::failure(createFailure(made.error()));
        }
    }
    if (created->isDirect()) {
        benchLog().info("benchmark in {}: direct i/o", request.folder.string());
    } else {
        benchLog().notice("benchmark in {}: the file system refuses direct i/o; buffered i/o with the page cache dropped",
                          request.folder.string());
    }
    // From here the State's hold is responsible for removing the file and its journal entry.
    return std::unique_ptr<TestBed>(new TestBed(std::make_unique<State>(
        request, reporter, environment, std::move(large), std::move(small), random, std::move(created), std::move(path))));
}

Support::Result<double, Failure> TestBed::measure(int run, int test) { return state_->benchmark.measure(run, test); }

// Can change from true to false during a test, when the file system refuses an aligned direct
// transfer.
bool TestBed::isDirect() const { return state_->hold.file().isDirect(); }

Support::Result<BenchRuns, Failure> run(const Request& request, Reporter& reporter, const Environment& environment)
{
    auto opened = TestBed::open(request, reporter, environment);
    if (!opened.ok()) return Support::failure(opened.error());
    // `opened` owns the test bed until the function returns, so the test file is removed after
    // success and failure alike.
    auto& bed = *opened.value();
    BenchRuns runs;
    for (int run = 0; run < runCount; ++run) {
        for (const int test : order) {
            auto measured = bed.measure(run, test);
            // The first failure discards the samples gathered so far, though the reporter has
            // already recorded them.
            if (!measured.ok()) return Support::failure(measured.error());
            // The test number is the index, and each list grows by one sample per run, in run
            // order.
            runs.samples[static_cast<std::size_t>(test)].push_back(measured.value());
        }
    }
    return runs;
}

} // namespace Pelloran::Bench
