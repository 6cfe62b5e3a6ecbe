#include "Pelloran/rules/model/KnownDrives.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The reader of known-drives.json, on any bytes: entries are read one by one,
// and what was read writes and reads back equal (dates to the whole second)
// with nothing skipped, to the same text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    const auto decoded = Pelloran::KnownDrives::fromJson(json);
    if (!decoded.ok()) {
        if (decoded.error().empty()) std::abort();
        return 0;
    }
    if (decoded->skipped > 0 && decoded->firstSkipped.empty()) std::abort();
    if (decoded->known.entries.size() + decoded->skipped != json["entries"].size()) std::abort();

    const auto written = decoded->known.toJson().dump();
    const auto again = Pelloran::KnownDrives::fromJson(nlohmann::json::parse(written));
    if (!again.ok() || again->skipped != 0) std::abort();
    if (again->known.entries.size() != decoded->known.entries.size()) std::abort();
    for (const auto& [key, entry] : decoded->known.entries) {
        const auto found = again->known.entries.find(key);
        if (found == again->known.entries.end() || !(found->second.drive == entry.drive)) std::abort();
        if (found->second.lastSeen != std::chrono::floor<std::chrono::seconds>(entry.lastSeen)) std::abort();
    }
    if (again->known.toJson().dump() != written) std::abort();

    // Merging never keeps more than the limit, and keeps every drive given now
    // (when no entry is dated after now, the drives of now are the newest).
    auto now = std::chrono::system_clock::time_point{};
    for (const auto& [key, entry] : decoded->known.entries) now = std::max(now, entry.lastSeen);
    now += std::chrono::seconds(1);
    std::vector<Pelloran::DriveSummary> drives;
    for (const auto& [key, entry] : decoded->known.entries) drives.push_back(entry.drive);
    if (drives.size() > Pelloran::KnownDrives::maxEntries) drives.resize(Pelloran::KnownDrives::maxEntries);
    const auto merged = decoded->known.merging(drives, now);
    if (merged.entries.size() > Pelloran::KnownDrives::maxEntries) std::abort();
    for (const auto& drive : drives) {
        if (merged.entries.count(drive.knownKey()) == 0) std::abort();
    }
    return 0;
}
