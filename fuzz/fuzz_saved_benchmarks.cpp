#include "Pelloran/rules/benchmark/SavedBenchmark.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The stored saved benchmarks (benchmarks.json): any bytes decode or fail
// cleanly, and what decodes survives writing and reading again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) return 0;
    const auto saved = Pelloran::SavedBenchmarks::fromJson(document);
    if (!saved.ok()) return 0;
    const auto written = saved.value().toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const auto again = Pelloran::SavedBenchmarks::fromJson(nlohmann::json::parse(written, nullptr, false));
    if (!again.ok()) std::abort();
    // Dates are stored in whole seconds, and the reader takes fractions: compare what a second reading gives.
    const auto third = Pelloran::SavedBenchmarks::fromJson(nlohmann::json::parse(again.value().toJson().dump()));
    if (!third.ok() || !(third.value() == again.value())) std::abort();
    return 0;
}
