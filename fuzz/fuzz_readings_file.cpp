#include "Pelloran/rules/model/ReadingsFile.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The reader of readings.json, on any bytes: it keeps every element that is a
// reading whatever surrounds it, reads every element of a text that is a JSON
// list (as a reading or as one skipped), and what it read writes a file that
// reads back whole and writes again to the same text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = Pelloran::ReadingsFile::decode(text);
    if (decoded.skipped > 0 && decoded.firstSkipped.empty()) std::abort();
    if (decoded.damage && decoded.damage->empty()) std::abort();

    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_array()) {
        if (!decoded.damage) std::abort();
    } else if (decoded.damage || decoded.readings.size() + decoded.skipped != document.size()) {
        std::abort();
    }

    const std::string written = Pelloran::ReadingsFile::encode(decoded.readings);
    const auto again = Pelloran::ReadingsFile::decode(written);
    if (again.damage || again.skipped != 0 || again.readings.size() != decoded.readings.size()) std::abort();
    if (Pelloran::ReadingsFile::encode(again.readings) != written) std::abort();
    return 0;
}
