/*
 * Measures a volume's free and total bytes, and carries the pair to and from JSON and into hashed
 * containers. Measuring tries the volume's own capacity first and falls back to block counts,
 * where each product is checked before it becomes a signed size.
 */
#include "Pelloran/rules/model/FreeSpace.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Platform/filesystem/FileSystemSpace.h"
#include "Support/Hash.h"
#include "Support/JsonReader.h"
#include "Support/Numbers.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace Pelloran {

namespace {

// count × size as a byte count, or nothing when it does not fit a signed 64-bit integer.
std::optional<std::int64_t> byteCount(std::uint64_t count, std::uint64_t size)
{
    const auto product = Support::Numbers::checkedMultiply(count, size);
    // The product may fit 64 unsigned bits and still be too large: 2^51 blocks of 4096 bytes make
    // 2^63, one past the signed maximum, and would turn negative in the cast.
    if (!product || *product > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*product);
}

} // namespace

std::optional<FreeSpace> FreeSpace::measure(const Platform::FileSystemSpace& fileSystems, std::string_view mountPoint)
{
    if (const auto capacity = fileSystems.volumeCapacity(mountPoint)) {
        const auto available = capacity->availableBytes;
        const auto total = capacity->totalBytes;
        // Both figures come from one source or neither is used, so free and total are never mixed
        // between the two ways of measuring.
        if (available && *available >= 1 && total && *total >= 1) return FreeSpace{*available, *total};
    }
    const auto counts = fileSystems.blockCounts(mountPoint);
    if (!counts || counts->blocks == 0) return std::nullopt;
    const auto free = byteCount(counts->availableBlocks, counts->blockSize);
    const auto total = byteCount(counts->blocks, counts->blockSize);
    if (!free || !total) return std::nullopt;
    return FreeSpace{*free, *total};
}

const std::string& FreeSpace::explanation()
{
    static const std::string sentence = text(
        "Space free on the volume right now. It doesn\u2019t count purgeable space (caches and snapshots macOS can "
        "clear when it needs room), so Finder can show more.");
    return sentence;
}

nlohmann::json FreeSpace::toJson() const { return nlohmann::json{{"free", free}, {"total", total}}; }

Support::Result<FreeSpace, std::string> FreeSpace::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "free space");
    FreeSpace space;
    space.free = reader.int64("free");
    space.total = reader.int64("total");
    // Checked once after both reads, so a problem with either field discards the whole value.
    if (!reader.ok()) return Support::failure(reader.error());
    return space;
}

} // namespace Pelloran

std::size_t std::hash<Pelloran::FreeSpace>::operator()(const Pelloran::FreeSpace& space) const noexcept
{
    // Hashes the same two fields that equality compares, so equal values hash alike.
    return Support::hashValues(space.free, space.total);
}
