/*
 * Appends each sample to two parallel lists and trims both from the front, so the same index in
 * either belongs to the same sample.
 */
#include "Pelloran/rules/scan/ScanUsage.h"

#include <cmath>

namespace Pelloran {

void ScanUsage::append(double cpuPercent, std::uint64_t memoryBytes)
{
    // NaN and infinity also become 0.
    cpu.push_back(std::isfinite(cpuPercent) && cpuPercent > 0 ? cpuPercent : 0.0);
    memory.push_back(memoryBytes);
    if (cpu.size() > maxSamples) cpu.erase(cpu.begin(), cpu.end() - static_cast<std::ptrdiff_t>(maxSamples));
    if (memory.size() > maxSamples) memory.erase(memory.begin(), memory.end() - static_cast<std::ptrdiff_t>(maxSamples));
}

} // namespace Pelloran
