#include "DriveKit/scan/Result.h"
#include "DriveKit/scan/ScanCommands.h"
#include "DriveKit/scan/ScanMap.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <string_view>

namespace {

// Every question the app asks of a stored map, at the edges and inside.
void askEverything(DriveKit::ScanMap map, std::uint64_t totalBytes)
{
    const auto count = map.count();
    for (const std::int64_t i : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0},
                                 count / 2, count - 1, count, count + 1, std::numeric_limits<std::int64_t>::max()}) {
        (void)map.state(i);
        (void)map.speed(i);
        const auto region = map.regionOfRead(i);
        if (count > 0 && (region < 0 || region >= count)) std::abort();
        const auto range = map.byteRange(i, totalBytes);
        if (range.lower > range.upper || range.upper > totalBytes) std::abort();
        map.mark(i, DriveKit::ScanMap::State::slow, static_cast<double>(i));
    }
    (void)map.tally();
}

} // namespace

// The stored surface scan result and its map (saved scans, health documents),
// and the capacity answers a drive gives before a scan.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    (void)DriveKit::SurfaceScan::parseCapacity10(bytes);
    if (const auto capacity = DriveKit::SurfaceScan::parseCapacity16(bytes)) {
        if (capacity->blockSize < 512 || capacity->blockSize > 65536 || capacity->blocks == 0) std::abort();
    }

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    if (const auto map = DriveKit::ScanMap::fromJson(json); map.ok()) askEverything(map.value(), 1'000'000'007);

    const auto result = DriveKit::SurfaceScan::Result::fromJson(json);
    if (!result.ok()) return 0;
    const auto again = DriveKit::SurfaceScan::Result::fromJson(nlohmann::json::parse(result->toJson().dump()));
    if (!again.ok() || again.value() != result.value()) std::abort();

    (void)result->finished();
    (void)result->plannedBytes();
    (void)result->averageMBps();
    (void)result->unreadableCount();
    (void)result->fraction();
    (void)result->secondsLeft();
    const auto percent = result->percentDone();
    if (percent < 0 || percent > 100) std::abort();
    if (result->map) askEverything(*result->map, result->totalBytes());
    return 0;
}
