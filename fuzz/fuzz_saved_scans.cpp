#include "Pelloran/rules/scan/SavedScan.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The saved surface scans (scans.json): any bytes decode or fail cleanly,
// entries are kept or dropped one by one, no stored map beyond the limit or
// with lists of two lengths gets through, and what decodes survives writing
// and reading again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) return 0;
    const auto decoded = Pelloran::SavedScans::decode(document);
    if (!decoded.ok()) return 0;
    const auto& scans = decoded.value().scans;
    for (const auto& [key, scan] : scans.byDrive) {
        if (scan.driveKey != key) std::abort();
        if (const auto& map = scan.result.map) {
            if (map->states.size() != map->mbps.size()) std::abort();
            if (map->states.size() > Pelloran::SavedScan::maxStoredRegions) std::abort();
            // Every question a page asks of a stored map stays in bounds.
            (void)map->tally();
            (void)scan.result.unreadableCount();
            (void)scan.result.percentDone();
        }
    }
    const auto again = Pelloran::SavedScans::decode(scans.toJson());
    if (!again.ok() || again.value().dropped != 0 || again.value().scans != scans) std::abort();
    return 0;
}
