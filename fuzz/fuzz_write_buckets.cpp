#include "DriveKit/writes/WriteBucketsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The stored writes bucket file (writes-slots.json, writes-days.json): any
// bytes decode or fail cleanly, and what decodes survives writing and reading again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto buckets = DriveKit::WriteBucketsFile::decode(text);
    if (!buckets.ok()) return 0;
    const auto written = DriveKit::WriteBucketsFile::encode(buckets.value());
    if (!written.ok()) std::abort(); // every key read from JSON is UTF-8, so it can be written
    const auto again = DriveKit::WriteBucketsFile::decode(written.value());
    if (!again.ok() || again.value() != buckets.value()) std::abort();
    return 0;
}
