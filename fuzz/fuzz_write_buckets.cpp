#include "DriveKit/writes/WriteBucketsFile.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The stored writes bucket file (writes-slots.json, writes-days.json): any
// bytes decode or fail cleanly, and what decodes survives writing and reading
// again. Reading bucket by bucket keeps every bucket the whole read keeps, and
// what it keeps survives writing too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto buckets = DriveKit::WriteBucketsFile::decode(text);
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_discarded()) {
        const auto salvaged = DriveKit::WriteBucketsFile::salvage(document);
        if (buckets.ok() && (!salvaged.ok() || salvaged->dropped != 0 || salvaged->buckets != buckets.value())) {
            std::abort();
        }
        if (salvaged.ok()) {
            const auto kept = DriveKit::WriteBucketsFile::encode(salvaged->buckets);
            if (!kept.ok()) std::abort();
            const auto back = DriveKit::WriteBucketsFile::decode(kept.value());
            if (!back.ok() || back.value() != salvaged->buckets) std::abort();
        }
    }
    if (!buckets.ok()) return 0;
    const auto written = DriveKit::WriteBucketsFile::encode(buckets.value());
    if (!written.ok()) std::abort(); // every key read from JSON is UTF-8, so it can be written
    const auto again = DriveKit::WriteBucketsFile::decode(written.value());
    if (!again.ok() || again.value() != buckets.value()) std::abort();
    return 0;
}
