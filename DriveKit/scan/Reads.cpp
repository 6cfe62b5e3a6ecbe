/*
 * Builds the list of command and chunk size pairs to try on a drive, and carries one such pair to
 * and from JSON. The list runs through every chunk size for one command before it turns to the
 * next.
 */
#include "DriveKit/scan/Reads.h"

#include "Support/JsonReader.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace DriveKit::SurfaceScan {

std::string Reads::name() const
{
    return fmt::format("READ ({}), {} KB", sixteen ? 16 : 10, chunkBytes >> 10);
}

std::vector<Reads> Reads::order(std::uint64_t totalBlocks, std::optional<std::int64_t> maxBytes)
{
    std::vector<std::int64_t> chunks;
    if (!maxBytes || *maxBytes >= largeChunkBytes) chunks.push_back(largeChunkBytes);
    if (!maxBytes || *maxBytes >= smallChunkBytes) chunks.push_back(smallChunkBytes);
    // Only a set limit can leave the list empty, so reading it here is valid. A limit of 32768 is
    // used itself; 2048 is under 4096 and falls back to 65536.
    if (chunks.empty()) chunks.push_back(*maxBytes >= smallestLimitChunkBytes ? *maxBytes : smallChunkBytes);

    std::vector<bool> commands;
    if (totalBlocks < read10Blocks) commands.push_back(false);
    commands.push_back(true);

    std::vector<Reads> order;
    for (const bool sixteen : commands) {
        for (const auto chunk : chunks) order.push_back(Reads{sixteen, chunk});
    }
    return order;
}

nlohmann::json Reads::toJson() const { return nlohmann::json{{"sixteen", sixteen}, {"chunkBytes", chunkBytes}}; }

Support::Result<Reads, std::string> Reads::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "scan reads");
    Reads reads;
    reads.sixteen = reader.boolean("sixteen");
    reads.chunkBytes = reader.int64("chunkBytes");
    if (!reader.ok()) return Support::failure(reader.error());
    return reads;
}

} // namespace DriveKit::SurfaceScan
