/*
 * Hands the same bytes to one /proc parser after another and aborts when a figure that was read
 * breaks its bound. An empty result passes, and the calls cast to void are run only to see that
 * they return.
 */
#include "Platform/system/HostSystemInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// What the system sampler reads from /proc: meminfo, swaps, vmstat, the
// pressure-stall file, stat, a process's io and stat files, and uptime.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using Platform::HostSystemInfo;

    if (const auto swap = HostSystemInfo::parseMeminfoSwap(text); swap && swap->usedBytes > swap->totalBytes) {
        std::abort();
    }
    (void)HostSystemInfo::parseSwaps(text);
    (void)HostSystemInfo::parseVmstat(text, "pswpout");
    if (const auto pressure = HostSystemInfo::parsePressure(text)) {
        // Written as a negated >= so that NaN, for which each comparison is false, aborts as well;
        // a plain < 0 would let it through.
        if (!(pressure->some >= 0) || !(pressure->full >= 0)) std::abort();
        const int level = HostSystemInfo::pressureLevel(*pressure);
        if (level != HostSystemInfo::pressureNormal && level != HostSystemInfo::pressureWarning &&
            level != HostSystemInfo::pressureCritical) {
            std::abort();
        }
    }
    if (const auto boot = HostSystemInfo::parseBootTime(text); boot && *boot < 0) std::abort();
    (void)HostSystemInfo::parseIoWrites(text);
    (void)HostSystemInfo::parseProcessStat(text);
    if (const auto uptime = HostSystemInfo::parseUptime(text); uptime && !(*uptime >= 0)) std::abort();
    return 0;
}
