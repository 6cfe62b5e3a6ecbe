// Runs the drive benchmark's timed file test in a folder, as the app does,
// and prints each test's speed per run and on average.
//
//   pelloran-benchmark-bench <folder> [--file-bytes N] [--random-seconds S] [--serve]
//
// With --serve it opens one benchmark's test file and measures one test per
// line read from standard input ("<run> <test>", the test index 0 sequential
// read, 1 sequential write, 2 random read, 3 random write), answering each
// with its speed in MB/s on a line of its own, until the input ends; so a
// script can take turns with another tool test by test.

#include "Pelloran/rules/benchmark/Bench.h"
#include "Pelloran/rules/benchmark/BenchStorage.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Support/Clock.h"
#include "Support/Logger.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace {

int usage()
{
    std::fputs("usage: pelloran-benchmark-bench <folder> [--file-bytes N] [--random-seconds S] [--serve]\n", stderr);
    return 2;
}

class QuietReporter final : public Pelloran::Bench::Reporter {
public:
    void showLive(int, int, double, double) override {}
    void record(int run, int test, double mbps) override
    {
        std::fprintf(stderr, "run %d, %s: %.1f MB/s\n", run + 1, Pelloran::BenchVerdict::shortName(test).c_str(), mbps);
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::string folder;
    bool serve = false;
    std::int64_t fileBytes = Pelloran::Bench::testFileBytes;
    double randomSeconds = Pelloran::Bench::randomTestSeconds;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--file-bytes" && i + 1 < argc) {
            fileBytes = std::strtoll(argv[++i], nullptr, 10);
            if (fileBytes < 4096) return usage();
        } else if (argument == "--random-seconds" && i + 1 < argc) {
            randomSeconds = std::strtod(argv[++i], nullptr);
            if (!(randomSeconds > 0)) return usage();
        } else if (argument == "--serve") {
            serve = true;
        } else if (!argument.empty() && argument[0] != '-' && folder.empty()) {
            folder = std::string(argument);
        } else {
            return usage();
        }
    }
    if (folder.empty()) return usage();

    Support::ScopedMemoryLog log;
    QuietReporter reporter;
    std::random_device device;
    const Pelloran::Bench::Request request{folder, fileBytes, randomSeconds, false, {}};
    const Pelloran::Bench::Environment environment{Pelloran::HostBenchStorage::shared(), Support::SystemClock::shared(),
                                                   nullptr, (static_cast<std::uint64_t>(device()) << 32) ^ device()};
    if (serve) {
        auto bed = Pelloran::Bench::TestBed::open(request, reporter, environment);
        if (!bed.ok()) {
            std::fprintf(stderr, "pelloran-benchmark-bench: %s\n", bed.error().errorDescription.value_or("").c_str());
            return 1;
        }
        std::fprintf(stderr, "direct: %s\n", bed.value()->isDirect() ? "yes" : "no");
        int run = 0;
        int test = 0;
        while (std::scanf("%d %d", &run, &test) == 2) {
            const auto measured = bed.value()->measure(run, test);
            if (!measured.ok()) {
                std::fprintf(stderr, "pelloran-benchmark-bench: %s\n", measured.error().errorDescription.value_or("").c_str());
                return 1;
            }
            std::printf("%.1f\n", measured.value());
            std::fflush(stdout);
        }
        return 0;
    }
    const auto result = Pelloran::Bench::run(request, reporter, environment);
    for (const auto& record : log.sink().records()) std::fprintf(stderr, "log: %s\n", record.message.c_str());
    if (!result.ok()) {
        std::fprintf(stderr, "pelloran-benchmark-bench: %s\n", result.error().errorDescription.value_or("failed").c_str());
        return 1;
    }
    // Averages of the three runs, in MB/s (10^6 bytes per second).
    const auto& runs = result.value();
    std::printf("seq-read: %.1f\n", runs.average(Pelloran::BenchTest::sequentialRead));
    std::printf("seq-write: %.1f\n", runs.average(Pelloran::BenchTest::sequentialWrite));
    std::printf("rand-read: %.1f\n", runs.average(Pelloran::BenchTest::randomRead));
    std::printf("rand-write: %.1f\n", runs.average(Pelloran::BenchTest::randomWrite));
    std::printf("direct: %s\n", log.sink().contains(": direct i/o") ? "yes" : "no");
    return 0;
}
