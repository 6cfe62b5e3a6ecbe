#include "Pelloran/rules/model/DriveSummary.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The strict reader of drive summaries (the element of the shared drive
// lists), on any bytes at all. A summary that reads must write, read back
// equal with an equal hash, and write again to the same text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    const auto summary = Pelloran::DriveSummary::fromJson(json);
    if (!summary.ok()) {
        if (summary.error().empty()) std::abort();
        return 0;
    }
    const auto written = summary->toJson().dump();
    const auto again = Pelloran::DriveSummary::fromJson(nlohmann::json::parse(written));
    if (!again.ok() || !(again.value() == summary.value())) std::abort();
    if (std::hash<Pelloran::DriveSummary>{}(again.value()) != std::hash<Pelloran::DriveSummary>{}(summary.value())) {
        std::abort();
    }
    if (again->toJson().dump() != written) std::abort();
    // The wording a reader derives from a stored summary never fails either.
    (void)summary->flags();
    (void)summary->connectionLine();
    for (const auto& volume : summary->volumes) (void)volume.kindLabel();
    return 0;
}
