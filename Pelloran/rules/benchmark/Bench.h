#pragma once

#include "Pelloran/rules/benchmark/BenchRuns.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Pelloran {

class BenchStorage;
class TestFileJournal;

// The timed file test: one temporary file written, read back, and read and
// written in random 4 KiB blocks for a fixed time, three runs of four tests,
// one request at a time.
namespace Bench {

// Why a benchmark stopped; the text reaches the user unchanged.
struct Failure {
    std::optional<std::string> errorDescription;

    bool operator==(const Failure&) const = default;
};

inline constexpr std::int64_t testFileBytes = 1'000'000'000;
inline constexpr double randomTestSeconds = 3.0;
inline constexpr std::size_t sequentialChunkBytes = 8 * 1024 * 1024;
inline constexpr std::size_t blockBytes = 4096;
inline constexpr std::int64_t maxRandomBlocks = 65'536;
// Live reports are at least this far apart, per test.
inline constexpr double liveReportSeconds = 0.2;

// Told of every amount of bytes written and whether the volume is internal. Called on the test's thread.
using WriteCounter = std::function<void(std::int64_t bytes, bool internal)>;

struct Request {
    std::filesystem::path folder;
    std::int64_t fileBytes = Bench::testFileBytes;
    double randomSeconds = Bench::randomTestSeconds;
    bool internal = false;
    WriteCounter countWrites;
};

// Where the test reports to, on the test's own thread.
class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void showLive(int run, int test, double mbps, double fraction) = 0;
    virtual void record(int run, int test, double mbps) = 0;
};

// What the test runs on.
struct Environment {
    BenchStorage& storage;
    const Support::Clock& clock; // its uptime times every test
    TestFileJournal* journal = nullptr; // records the file while it exists, when given
    std::uint64_t seed = 0;             // of the one generator of the file's name, its data and the random offsets
    std::size_t chunkBytes = Bench::sequentialChunkBytes;
};

// Runs the benchmark in `request.folder`: three runs of the four tests in the
// running order, on one test bed. Every way out removes the test file.
Support::Result<BenchRuns, Failure> run(const Request& request, Reporter& reporter, const Environment& environment);

// One benchmark's test file and buffers, from `open` until the test bed ends,
// measured test by test. Ending the test bed removes the file.
class TestBed {
public:
    // Sweeps what earlier benchmarks left, then makes the test file.
    static Support::Result<std::unique_ptr<TestBed>, Failure> open(const Request& request, Reporter& reporter,
                                                                   const Environment& environment);
    ~TestBed();
    TestBed(const TestBed&) = delete;
    TestBed& operator=(const TestBed&) = delete;

    // Measures one test of a run, tells the reporter, and gives the speed in MB/s.
    Support::Result<double, Failure> measure(int run, int test);
    // Whether the file is read and written with direct I/O.
    bool isDirect() const;

private:
    struct State;
    explicit TestBed(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// How many distinct 4 KiB blocks the random tests touch: size / 4096, at least 1, at most 65,536.
std::int64_t randomBlocks(std::int64_t fileBytes);

struct Step {
    int run = 0;
    int test = 0;
    bool operator==(const Step&) const = default;
};
// The step after a test of a run, in the running order; the last test of the
// last run is followed by itself, so progress never moves back before the end.
Step step(int afterTest, int run);

// ".pelloran-benchmark-" + 8 upper-case hexadecimal digits + ".tmp".
bool isTestFileName(std::string_view name);

enum class Removal {
    removed,
    gone,        // no such file in the folder
    unreachable, // the folder is not there (a volume not mounted now)
    inUse,       // a running benchmark holds it
    leftAlone,   // not a test file of this user
};
// Removes a test file left by an earlier run: only a regular file of this user
// with a test file's name, not a link, and not held by a benchmark still running.
Removal removeTestFile(const std::filesystem::path& file);
// Removes the test files earlier runs left directly in a folder; gives how many.
int sweepFolder(const std::filesystem::path& folder);

} // namespace Bench

} // namespace Pelloran
