#pragma once

#include "Pelloran/rules/benchmark/BenchVerdict.h"

#include <string>

namespace Pelloran {

// The mark a benchmark's verdict earns, as a few words without a full stop:
// "Benchmark done", "A solid run", or the ribbon of a run that maxed out
// its link. The drive page's last-benchmark row ends its sentence with it.
struct BenchmarkMark {
    static std::string text(const BenchVerdict& verdict);
};

} // namespace Pelloran
