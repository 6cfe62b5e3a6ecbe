/*
 * Builds a simulated disk from one JSON object, key by key, filling in defaults for the optional
 * ones. Problems met on the way are noted in the reader rather than returned at once, so the
 * result counts only after the reader has been asked whether all went well. Range checks on the
 * block size and the timings follow that, and a disk is handed out only when every one of them
 * passes.
 */
#include "Platform/blockdevice/SimulatedDisk.h"

#include "Platform/blockdevice/BlockDevice.h"

#include "Platform/smart/HexPage.h"
#include "Support/JsonReader.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace Platform {

namespace {

// No simulated disk needs more regions than this; a longer list is a mistake in the file.
constexpr std::size_t maxRegions = 4096;

// An absent key and unreadable hex both come back as nothing, but the second also marks the reader
// as failed. The caller has to check the reader before taking nothing to mean "use the true
// answer".
std::optional<std::vector<std::uint8_t>> hexAnswer(Support::JsonReader& reader, std::string_view key)
{
    const auto text = reader.optionalString(key);
    if (!text) return std::nullopt;
    auto bytes = HexPage::parse(*text);
    if (!bytes.ok()) {
        reader.fail(fmt::format("the key \"{}\" is not hexadecimal bytes: {}", key, bytes.error()));
        return std::nullopt;
    }
    return std::move(bytes).value();
}

// Zero is a valid duration; negative numbers, infinities and NaN are not.
bool isDuration(double milliseconds) { return std::isfinite(milliseconds) && milliseconds >= 0; }

} // namespace

Support::Result<SimulatedDisk, std::string> SimulatedDisk::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "simulated disk");
    SimulatedDisk disk;
    disk.totalBlocks = reader.uint64("blocks");
    // Kept as a signed 64-bit local until it is checked: a negative or huge size would otherwise
    // be cut to fit the 32-bit field and could pass for a usable one.
    const auto blockSize = reader.optionalInt64("blockSize").value_or(512);
    disk.readMilliseconds = reader.optionalNumber("readMs").value_or(1.0);
    disk.megabytesPerSecond = reader.optionalNumber("mbps");
    disk.stopsAnsweringAfterReads = reader.optionalUInt64("stopsAnsweringAfterReads");
    disk.reportsStopping = reader.optionalBoolean("reportsStopping").value_or(true);
    disk.maxTransferBytes = reader.optionalUInt64("maxTransferBytes");
    disk.maxReadBytes = reader.optionalInt64("maxReadBytes");
    disk.capacity10Answer = hexAnswer(reader, "capacity10");
    disk.capacity16Answer = hexAnswer(reader, "capacity16");
    if (const auto* refuses = reader.optionalValue("refuses")) {
        if (!refuses->is_array()) reader.fail("\"refuses\" is not a list");
        else {
            for (const auto& name : *refuses) {
                if (!name.is_string()) reader.fail("\"refuses\" holds something other than command names");
                else disk.refuses.push_back(name.get<std::string>());
            }
        }
    }
    if (const auto* regions = reader.optionalValue("regions")) {
        if (!regions->is_array() || regions->size() > maxRegions) reader.fail("\"regions\" is not a list of regions");
        else {
            for (const auto& entry : *regions) {
                // Each region has a reader of its own, so its failure must be passed on to the
                // outer reader below; the first bad region ends the loop.
                Support::JsonReader regionReader(entry, "region");
                Region region;
                region.firstBlock = regionReader.uint64("firstBlock");
                region.blocks = regionReader.uint64("blocks");
                const auto answer = regionReader.string("answer");
                if (answer == "slow") region.answer = Region::Answer::slow;
                else if (answer == "unreadable") region.answer = Region::Answer::unreadable;
                else regionReader.fail("unknown answer \"" + answer + "\"");
                region.milliseconds = regionReader.optionalNumber("ms").value_or(0);
                if (!isDuration(region.milliseconds)) regionReader.fail("\"ms\" is not a duration");
                if (!regionReader.ok()) {
                    reader.fail(regionReader.error());
                    break;
                }
                disk.regions.push_back(region);
            }
        }
    }
    // Comes before the range checks, so that a failure noted while reading is the one reported.
    if (!reader.ok()) return Support::failure(reader.error());
    if (blockSize < 0 || !BlockDevice::isUsableBlockSize(static_cast<std::uint64_t>(blockSize))) {
        return Support::failure(std::string("simulated disk: the block size is not a power of two from 512 to 65536"));
    }
    disk.blockSize = static_cast<std::uint32_t>(blockSize);
    // Written as "not greater than zero" so that NaN is refused along with 0 and negative rates.
    if (!isDuration(disk.readMilliseconds) || (disk.megabytesPerSecond && !(*disk.megabytesPerSecond > 0))) {
        return Support::failure(std::string("simulated disk: \"readMs\" or \"mbps\" is out of range"));
    }
    return disk;
}

} // namespace Platform
