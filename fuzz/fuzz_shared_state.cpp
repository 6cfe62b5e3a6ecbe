#include "Pelloran/rules/model/SharedState.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The reader of shared-state.json, on any bytes: a snapshot that reads must
// write and read back equal (its date to the whole second), to the same text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    const auto state = Pelloran::SharedState::fromJson(json);
    if (!state.ok()) {
        if (state.error().empty()) std::abort();
        return 0;
    }
    const auto written = state->toJson().dump();
    const auto again = Pelloran::SharedState::fromJson(nlohmann::json::parse(written));
    if (!again.ok() || !(again->drives == state->drives)) std::abort();
    if (again->date != std::chrono::floor<std::chrono::seconds>(state->date)) std::abort();
    if (again->toJson().dump() != written) std::abort();
    return 0;
}
