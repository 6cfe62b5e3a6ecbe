#pragma once

#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace DriveKit::SurfaceScan {

// One way of reading a drive: the command and the bytes one read asks for.
struct Reads {
    static constexpr std::int64_t largeChunkBytes = 524288;
    static constexpr std::int64_t smallChunkBytes = 65536;
    // A read limit below this is not used as a chunk size.
    static constexpr std::int64_t smallestLimitChunkBytes = 4096;
    // READ (10) addresses fewer blocks than this.
    static constexpr std::uint64_t read10Blocks = 4294967296u;

    bool sixteen = false;                    // true: READ (16); false: READ (10)
    std::int64_t chunkBytes = largeChunkBytes; // bytes asked for by one read

    // "READ (10), 512 KB": the command and chunkBytes ÷ 1024, for diagnostics lines and logs.
    std::string name() const;

    // The ways to try, in order: the chunk sizes the limit allows (512 KB, then
    // 64 KB; the limit itself when it is below both and at least 4 KB), for
    // READ (10) then READ (16), or READ (16) alone from 2^32 blocks on.
    static std::vector<Reads> order(std::uint64_t totalBlocks, std::optional<std::int64_t> maxBytes);

    nlohmann::json toJson() const;
    static Support::Result<Reads, std::string> fromJson(const nlohmann::json& json);

    auto operator<=>(const Reads&) const = default;
};

} // namespace DriveKit::SurfaceScan

template <>
struct std::hash<DriveKit::SurfaceScan::Reads> {
    std::size_t operator()(const DriveKit::SurfaceScan::Reads& reads) const noexcept
    {
        return std::hash<std::int64_t>{}(reads.chunkBytes) * 2 + (reads.sixteen ? 1 : 0);
    }
};
