/*
 * Keeps one process-wide tally for each globe and updates or reads it with relaxed atomics, enough
 * because a count orders no other data.
 */
#include "Pelloran/views/globe/GlobeFrames.h"

#include <atomic>

namespace Pelloran {

namespace {

std::atomic<std::uint64_t>& counter(GlobeFrames::Globe globe)
{
    static std::atomic<std::uint64_t> scan{0};
    static std::atomic<std::uint64_t> selfTest{0};
    return globe == GlobeFrames::Globe::scan ? scan : selfTest;
}

} // namespace

void GlobeFrames::painted(Globe globe) { counter(globe).fetch_add(1, std::memory_order_relaxed); }

std::uint64_t GlobeFrames::count(Globe globe) { return counter(globe).load(std::memory_order_relaxed); }

} // namespace Pelloran
