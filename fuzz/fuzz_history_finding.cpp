#include "Pelloran/rules/model/HistoryFinding.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The strict reader of history findings, on any bytes at all: a finding that
// reads must write and read back equal, to the same text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    const auto finding = Pelloran::HistoryFinding::fromJson(json);
    if (!finding.ok()) {
        if (finding.error().empty()) std::abort();
        return 0;
    }
    const auto written = finding->toJson().dump();
    const auto again = Pelloran::HistoryFinding::fromJson(nlohmann::json::parse(written));
    if (!again.ok() || !(again.value() == finding.value())) std::abort();
    if (again->toJson().dump() != written) std::abort();
    return 0;
}
