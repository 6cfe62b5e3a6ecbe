#include "DriveKit/scan/Result.h"
#include "DriveKit/scan/ScanCommands.h"
#include "DriveKit/scan/ScanMap.h"
#include "DriveKit/scan/Tally.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The input's bytes as a stream of timed reads, any double at all as the
// time: whatever the tally makes of them must store and read back unchanged.
void tallyReads(std::span<const std::uint8_t> bytes)
{
    DriveKit::SurfaceScan::Tally tally(DriveKit::SurfaceScan::Mode::full, 1'000'000, 512, 64, 16);
    constexpr std::size_t recordBytes = 1 + sizeof(double);
    for (std::size_t at = 0; at + recordBytes <= bytes.size(); at += recordBytes) {
        double seconds = 0;
        std::memcpy(&seconds, bytes.data() + at + 1, sizeof seconds);
        const std::int64_t read = bytes[at] & 0x3F;
        const bool failed = (bytes[at] & 0x40) != 0;
        if ((bytes[at] & 0x80) != 0) {
            tally.elapsed(seconds);
        } else {
            (void)tally.record(read, static_cast<std::uint64_t>(read) * 1024,
                               failed ? std::nullopt : std::optional<std::int64_t>(524288), seconds);
        }
    }
    const auto& result = tally.result();
    const auto back = DriveKit::SurfaceScan::Result::fromJson(nlohmann::json::parse(result.toJson().dump()));
    if (!back.ok() || back.value() != result) std::abort();
}

} // namespace

// The stored surface scan result and its map (saved scans, health documents),
// the capacity answers a drive gives before a scan, and the tally's result of
// reads timed with any number at all.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    tallyReads(bytes);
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
