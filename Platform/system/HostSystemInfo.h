#pragma once

#include "Platform/system/SystemInfo.h"

#include <string>
#include <string_view>

namespace Platform {

// The figures from Linux's /proc:
// - swap: SwapTotal and SwapFree of /proc/meminfo; where meminfo cannot be
//   read, the Size and Used columns of /proc/swaps added up;
// - swapped-out pages: pswpout of /proc/vmstat, with the kernel's page size;
// - memory pressure: the pressure-stall figures of /proc/pressure/memory
//   (see `pressureLevel`); a kernel without them reads as no answer, which
//   callers take as normal pressure;
// - start-up time: btime of /proc/stat (whole seconds);
// - this process: write_bytes of /proc/self/io, and utime, stime and
//   starttime of /proc/self/stat against /proc/uptime.
// Tests point it at a folder laid out like /proc.
class HostSystemInfo final : public SystemInfo {
public:
    explicit HostSystemInfo(std::string procFolder = "/proc");

    std::optional<Swap> swapUsage() const override;
    std::optional<std::uint64_t> swappedOutPages() const override;
    std::uint64_t pageSize() const override;
    std::optional<int> memoryPressureLevel() const override;
    std::optional<Support::Date> bootTime() const override;
    std::optional<std::uint64_t> ownBytesWritten() const override;
    std::optional<ProcessTimes> ownTimes() const override;

    // ---- The readers of each file's text (pure; nothing when the text is not one).

    // SwapTotal and SwapFree (kB) of /proc/meminfo.
    static std::optional<Swap> parseMeminfoSwap(std::string_view text);
    // The Size and Used columns (KiB) of every area in /proc/swaps, added up;
    // a table with its header and no areas is no swap at all.
    static std::optional<Swap> parseSwaps(std::string_view text);
    // The counter of a "name value" line of /proc/vmstat ("pswpout").
    static std::optional<std::uint64_t> parseVmstat(std::string_view text, std::string_view name);

    // The ten-second averages of /proc/pressure/memory, in percent of time.
    struct Pressure {
        double some = 0; // share of time at least one task waited for memory
        double full = 0; // share of time every runnable task waited for memory
        bool operator==(const Pressure&) const = default;
    };
    static std::optional<Pressure> parsePressure(std::string_view text);
    // The level on the Mac's scale:
    // - critical when every runnable task waited for memory for 10 % or more
    //   of the last ten seconds ("full" avg10 ≥ 10): work is stalling;
    // - warning when some task waited for memory for 10 % or more of that
    //   time ("some" avg10 ≥ 10), or all of them for 1 % or more: the kernel
    //   is reclaiming hard enough to be felt;
    // - normal below both. Ten seconds answers as fast as the app samples
    //   (every 5 to 30 s) while one busy second cannot raise it alone.
    static int pressureLevel(const Pressure& pressure);

    // btime of /proc/stat, seconds since 1970.
    static std::optional<std::int64_t> parseBootTime(std::string_view text);
    // write_bytes of /proc/<pid>/io.
    static std::optional<std::uint64_t> parseIoWrites(std::string_view text);

    // utime, stime and starttime of /proc/<pid>/stat, in clock ticks.
    struct StatTimes {
        std::uint64_t userTicks = 0;
        std::uint64_t systemTicks = 0;
        std::uint64_t startTicks = 0; // after the computer started
        bool operator==(const StatTimes&) const = default;
    };
    static std::optional<StatTimes> parseProcessStat(std::string_view text);
    // The first figure of /proc/uptime: seconds since the computer started.
    static std::optional<double> parseUptime(std::string_view text);

    // The kernel's clock ticks per second, asked once.
    static double ticksPerSecond();

private:
    std::optional<std::string> read(const std::string& relative) const;

    std::string folder_;
};

} // namespace Platform
