/*
 * Takes one reading of this process's processor time, the boot clock and its resident memory, and
 * gives nothing at all when a source fails, so a result is never partly filled.
 */
#include "Platform/system/OwnUsage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

namespace Platform {

std::optional<OwnUsage> OwnUsage::read()
{
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
    // statm: total and resident sizes in pages.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t totalPages = 0;
    std::uint64_t residentPages = 0;
    if (!(statm >> totalPages >> residentPages)) return std::nullopt;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize < 1) return std::nullopt;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    OwnUsage own;
    own.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // Counts from boot, not from the start of this process; elapsed time is the difference between
    // two readings.
    own.wallSeconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    const auto page = static_cast<std::uint64_t>(pageSize);
    // Dividing first detects an overflow before the product could wrap; the largest value then
    // stands in.
    own.footprint = residentPages > UINT64_MAX / page ? UINT64_MAX : residentPages * page;
    return own;
}

} // namespace Platform
