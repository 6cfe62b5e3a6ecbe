/*
 * Derives totals, progress and remaining time from one scan's counters, and converts the record to
 * and from JSON. The derived values are computed afresh on each call, so they follow the fields as
 * a scan fills them. A record can also come from storage with odd counts, which is why negatives
 * are clamped, products saturate and divisions are guarded. Loading reads the plain fields first,
 * checks the reader once, and then decodes the mode, the addresses and the nested records.
 */
#include "DriveKit/scan/Result.h"

#include "Support/JsonReader.h"
#include "Support/Numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace DriveKit::SurfaceScan {

namespace {

std::uint64_t nonNegative(std::int64_t value) { return value < 0 ? 0 : static_cast<std::uint64_t>(value); }

} // namespace

bool Result::finished() const { return readsPlanned >= 1 && readsDone >= readsPlanned; }

std::uint64_t Result::totalBytes() const
{
    return Support::Numbers::saturatingMultiply(totalBlocks, nonNegative(blockSize));
}

std::uint64_t Result::plannedBytes() const
{
    if (mode == Mode::full) return totalBytes();
    const auto chunk = reads ? reads->chunkBytes : Reads::largeChunkBytes;
    const auto planned = Support::Numbers::saturatingMultiply(nonNegative(readsPlanned), nonNegative(chunk));
    // Whole chunks can add up to more than the drive holds: 1954 blocks of 512 bytes are 1000448
    // bytes, yet two chunks of 524288 make 1048576.
    return std::min(planned, totalBytes());
}

double Result::averageMBps() const
{
    // Written as a negated comparison so that NaN is refused along with zero and negative times.
    if (!(seconds > 0)) return 0;
    return static_cast<double>(bytesRead) / seconds / 1e6;
}

std::int64_t Result::unreadableCount() const
{
    // The list is meant to stop at 100 entries while failedReads goes on, so 250 failures with 100
    // addresses give 250.
    return std::max(failedReads, static_cast<std::int64_t>(unreadable.size()));
}

double Result::fraction() const
{
    if (readsPlanned <= 0) return 0;
    // Not capped, unlike percentDone: 12 reads done of 10 planned give 1.2 here and 100 there.
    return static_cast<double>(readsDone) / static_cast<double>(readsPlanned);
}

std::int64_t Result::percentDone() const
{
    const auto percent = Support::Numbers::integerPercent(nonNegative(readsDone), nonNegative(readsPlanned));
    return static_cast<std::int64_t>(std::min<std::uint64_t>(percent, 100));
}

std::optional<double> Result::secondsLeft() const
{
    // The estimate rests on the average time per read so far: 100 of 400 reads in 30 seconds leave
    // 300 × 0.3 = 90 seconds.
    if (readsDone < 1 || !(seconds > 0) || finished() || stopped) return std::nullopt;
    const auto left = Support::Numbers::saturatingSubtract(readsPlanned, readsDone);
    // finished() is false for a plan below 1, so reads done against no plan get this far with
    // nothing left.
    if (left <= 0) return std::nullopt;
    return seconds / static_cast<double>(readsDone) * static_cast<double>(left);
}

nlohmann::json Result::toJson() const
{
    // JSON holds no infinity or NaN: durations are written finite (see Numbers::finite) so they read back.
    using Support::Numbers::finite;
    nlohmann::json json{{"mode", std::string(rawValue(mode))},
                        {"totalBlocks", totalBlocks},
                        {"blockSize", blockSize},
                        {"readsPlanned", readsPlanned},
                        {"readsDone", readsDone},
                        {"bytesRead", bytesRead},
                        {"unreadable", unreadable},
                        {"slowReads", slowReads},
                        {"slowestMs", finite(slowestMs)},
                        {"seconds", finite(seconds)},
                        {"failedReads", failedReads}};
    // Unset optionals get no key, so that they read back as unset rather than as some value.
    if (stopped) json["stopped"] = *stopped;
    if (warmUpMs) json["warmUpMs"] = finite(*warmUpMs);
    if (map) json["map"] = map->toJson();
    if (reads) json["reads"] = reads->toJson();
    if (stalledOn) json["stalledOn"] = stalledOn->toJson();
    if (cancelled) json["cancelled"] = *cancelled;
    return json;
}

Support::Result<Result, std::string> Result::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "surface scan");
    Result result;
    const auto modeText = reader.string("mode");
    result.totalBlocks = reader.uint64("totalBlocks");
    result.blockSize = reader.int64("blockSize");
    result.readsPlanned = reader.int64("readsPlanned");
    result.readsDone = reader.int64("readsDone");
    result.bytesRead = reader.uint64("bytesRead");
    const auto& unreadable = reader.value("unreadable");
    result.slowReads = reader.int64("slowReads");
    result.slowestMs = reader.number("slowestMs");
    result.seconds = reader.number("seconds");
    result.stopped = reader.optionalString("stopped");
    result.failedReads = reader.int64("failedReads");
    result.warmUpMs = reader.optionalNumber("warmUpMs");
    const auto* map = reader.optionalValue("map");
    const auto* reads = reader.optionalValue("reads");
    const auto* stalledOn = reader.optionalValue("stalledOn");
    result.cancelled = reader.optionalBoolean("cancelled");
    // One check covers all the reads above; until it passes, neither their values nor the
    // references and pointers into the JSON are used.
    if (!reader.ok()) return Support::failure(reader.error());

    if (const auto mode = modeFromRawValue(modeText)) result.mode = *mode;
    else return Support::failure("surface scan: unknown mode \"" + modeText + "\"");
    // JSON has no infinities; a stored one could not be written back.
    if (!std::isfinite(result.slowestMs) || !std::isfinite(result.seconds) ||
        (result.warmUpMs && !std::isfinite(*result.warmUpMs))) {
        return Support::failure(std::string("surface scan: a duration is not a finite number"));
    }
    if (!unreadable.is_array()) return Support::failure(std::string("surface scan: \"unreadable\" is not a list"));
    result.unreadable.reserve(unreadable.size());
    for (const auto& entry : unreadable) {
        auto lba = Support::jsonUInt64(entry);
        if (const auto small = Support::jsonInt64(entry); !lba && small && *small >= 0) {
            lba = static_cast<std::uint64_t>(*small); // a non-negative integer stored as signed
        }
        // An entry that neither reading accepts refuses the whole result; dropping it would
        // quietly shorten the list.
        if (!lba) return Support::failure(std::string("surface scan: \"unreadable\" holds something other than block addresses"));
        result.unreadable.push_back(*lba);
    }
    if (map) {
        auto decoded = ScanMap::fromJson(*map);
        // The prefix shows where the nested record sat, as in "surface scan: scan map: "states" is
        // not a list of bytes".
        if (!decoded.ok()) return Support::failure("surface scan: " + decoded.error());
        result.map = std::move(decoded).value();
    }
    if (reads) {
        auto decoded = Reads::fromJson(*reads);
        if (!decoded.ok()) return Support::failure("surface scan: " + decoded.error());
        result.reads = decoded.value();
    }
    if (stalledOn) {
        auto decoded = Reads::fromJson(*stalledOn);
        if (!decoded.ok()) return Support::failure("surface scan: " + decoded.error());
        result.stalledOn = decoded.value();
    }
    return result;
}

} // namespace DriveKit::SurfaceScan
