/*
 * Keeps one process-wide tally of benchmark bytes behind its own mutex: writers add to one of two
 * counters, and readers get a copy taken under the same lock.
 */
#include "Pelloran/rules/benchmark/Footprint.h"

#include "Support/Numbers.h"

#include <mutex>

namespace Pelloran {

namespace {

struct BenchTally {
    std::mutex mutex;
    Footprint::Bench counters;
};

BenchTally& benchTally()
{
    static BenchTally tally;
    return tally;
}

} // namespace

Footprint::Bench Footprint::benchWrites()
{
    auto& tally = benchTally();
    std::lock_guard lock(tally.mutex);
    return tally.counters;
}

void Footprint::addBenchWrites(std::int64_t bytes, bool internal)
{
    // A negative amount would turn into a huge unsigned one in the cast below.
    if (bytes < 1) return;
    auto& tally = benchTally();
    std::lock_guard lock(tally.mutex);
    auto& counter = internal ? tally.counters.internalSSD : tally.counters.otherDrives;
    counter = Support::Numbers::saturatingAdd(counter, static_cast<std::uint64_t>(bytes));
}

} // namespace Pelloran
