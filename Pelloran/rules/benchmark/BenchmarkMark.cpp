/*
 * Turns a verdict's level into a short phrase: none and gentle share one wording, and a jackpot
 * without a ribbon of its own falls back to a general one.
 */
#include "Pelloran/rules/benchmark/BenchmarkMark.h"

#include "Pelloran/rules/catalog/PelloranText.h"

namespace Pelloran {

std::string BenchmarkMark::text(const BenchVerdict& verdict)
{
    switch (verdict.level) {
    case BenchVerdict::Level::none:
    case BenchVerdict::Level::gentle: return Pelloran::text("Benchmark done");
    case BenchVerdict::Level::solid: return Pelloran::text("A solid run");
    case BenchVerdict::Level::jackpot: return verdict.ribbon ? *verdict.ribbon : Pelloran::text("Link maxed out");
    }
    return Pelloran::text("Benchmark done");
}

} // namespace Pelloran
