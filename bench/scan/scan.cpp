// Scans a block device or a regular file read-only, the way the app scans a
// drive, and prints what it read, how fast, and what it cost.
//
//   pelloran-scan-bench <block device or file> [--quick] [--max-bytes N]

#include "DriveKit/scan/BlockDeviceDrive.h"
#include "DriveKit/scan/SurfaceScan.h"
#include "Platform/blockdevice/HostBlockDevice.h"
#include "Support/Clock.h"

#include <fmt/format.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

int usage()
{
    std::fputs("usage: pelloran-scan-bench <block device or file> [--quick] [--max-bytes N]\n", stderr);
    return 2;
}

// Whole seconds plus microseconds as a fraction: 2 s and 500000 us give 2.5.
double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

} // namespace

// Exit status is 2 for bad arguments, 1 when the device cannot be opened or the scan does not
// finish, and 0 otherwise.
int main(int argc, char** argv)
{
    std::optional<std::string> path;
    auto mode = DriveKit::SurfaceScan::Mode::full;
    std::optional<std::int64_t> maxBytes;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--quick") {
            mode = DriveKit::SurfaceScan::Mode::quick;
        } else if (argument == "--max-bytes" && i + 1 < argc) {
            char* end = nullptr;
            const long long value = std::strtoll(argv[++i], &end, 10);
            // `end` stops at the first character that is not part of the number, so "4K" is
            // refused at the K. An empty argument parses as 0 and fails the lower bound instead.
            if (!end || *end != '\0' || value < 1) return usage();
            maxBytes = value;
        } else if (!argument.empty() && argument[0] != '-' && !path) {
            path = std::string(argument);
        } else {
            // Also reached by a second path, an empty argument, and `--max-bytes` as the last
            // word, which has no value to take and starts with a dash.
            return usage();
        }
    }
    if (!path) return usage();

    auto opened = Platform::HostBlockDevice::openPath(*path);
    if (!opened.ok()) {
        std::fprintf(stderr, "pelloran-scan-bench: %s\n", opened.error().description.c_str());
        return 1;
    }
    auto& device = *opened.value();
    // Formatted into a string now, while `opened` still owns the device; ownership moves into
    // `drive` next.
    const auto description = fmt::format("{}, {} blocks of {} bytes{}", device.description(), device.totalBlocks(),
                                         device.blockSize(), device.readsThroughCache() ? " (through the page cache)" : "");
    DriveKit::BlockDeviceDrive drive(std::move(opened).value());

    auto& clock = Support::SystemClock::shared();
    // Started after the open, so the wall time covers the whole of `run` but not `openPath`.
    const auto start = clock.uptime();
    const auto result = DriveKit::SurfaceScan::run(
        drive, mode, maxBytes, [] { return false; },
        // Told after every read: the line is written again only when the percentage moves.
        [shown = std::int64_t{-1}](const DriveKit::SurfaceScan::Result& progress) mutable {
            // `shown` lives in the closure between calls and starts at -1, so a first report of 0
            // % is still written.
            if (progress.percentDone() == shown) return;
            shown = progress.percentDone();
            // The carriage return overwrites the previous figure in place, and stderr keeps
            // progress out of the report on stdout.
            std::fprintf(stderr, "\rscanning: %3lld %%", static_cast<long long>(shown));
        },
        clock);
    const double wallSeconds = clock.secondsSince(start);
    std::fputc('\n', stderr);

    rusage usage{};
    // Counts the whole process since it started, argument parsing and opening included, so it
    // spans slightly more than the wall time.
    getrusage(RUSAGE_SELF, &usage);
    const double cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);

    std::printf("device: %s\n", description.c_str());
    std::printf("reads with: %s\n", result.reads ? result.reads->name().c_str() : "nothing");
    std::printf("bytes: %llu\n", static_cast<unsigned long long>(result.bytesRead));
    std::printf("seconds: %.3f\n", wallSeconds);
    // Decimal megabytes: 500,000,000 bytes in 2 s print 250.0. A zero duration prints 0.0 rather
    // than dividing by it.
    std::printf("MB/s: %.1f\n", wallSeconds > 0 ? static_cast<double>(result.bytesRead) / wallSeconds / 1e6 : 0.0);
    // The scan's own figure, as the app shows a scan's speed: the reads'
    // time, without opening the disk and finding the read that works.
    std::printf("scan MB/s: %.1f\n", result.seconds > 0 ? static_cast<double>(result.bytesRead) / result.seconds / 1e6 : 0.0);
    std::printf("reads: %lld of %lld planned\n", static_cast<long long>(result.readsDone),
                static_cast<long long>(result.readsPlanned));
    std::printf("unreadable: %lld\n", static_cast<long long>(result.unreadableCount()));
    std::printf("slow: %lld\n", static_cast<long long>(result.slowReads));
    std::printf("cpu seconds: %.3f\n", cpuSeconds);
    std::printf("peak resident KiB: %ld\n", usage.ru_maxrss);
    if (result.stopped) std::printf("stopped early: %s\n", result.stopped->c_str());
    return result.finished() ? 0 : 1;
}
