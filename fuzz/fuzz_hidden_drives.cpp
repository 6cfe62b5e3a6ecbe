#include "Pelloran/rules/model/HiddenDrives.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The reader of hidden-drives.json, on any bytes: keys are read one by one,
// and the keys it makes of a hidden list are sorted, without repeats, and
// hold the list itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    const auto decoded = Pelloran::HiddenDrives::fromJson(json);
    if (!decoded.ok()) {
        if (decoded.error().empty()) std::abort();
        return 0;
    }
    if (decoded->hidden.keys.size() + decoded->skipped != json["keys"].size()) std::abort();
    const auto again = Pelloran::HiddenDrives::fromJson(nlohmann::json::parse(decoded->hidden.toJson().dump()));
    if (!again.ok() || again->skipped != 0 || !(again->hidden == decoded->hidden)) std::abort();

    const auto& hidden = decoded->hidden.keys;
    const auto keys = Pelloran::HiddenDrives::keysFor(hidden, {});
    if (!std::is_sorted(keys.begin(), keys.end())) std::abort();
    if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) std::abort();
    for (const auto& key : hidden) {
        if (!std::binary_search(keys.begin(), keys.end(), key)) std::abort();
    }
    return 0;
}
