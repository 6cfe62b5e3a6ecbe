#pragma once

#include "DriveKit/scan/Mode.h"
#include "DriveKit/scan/Reads.h"
#include "DriveKit/scan/ScanMap.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DriveKit::SurfaceScan {

// The outcome of one surface scan, so far or in the end: the one record every
// part of the system stores, shows and shares for a scan. Its JSON keys are
// the field names.
struct Result {
    static constexpr std::size_t maxStoredUnreadable = 100;

    Mode mode = Mode::full;
    std::uint64_t totalBlocks = 0;       // drive capacity in logical blocks, as reported
    std::int64_t blockSize = 512;        // bytes per logical block, as reported
    std::int64_t readsPlanned = 0;
    std::int64_t readsDone = 0;          // one more than the highest read number recorded
    std::uint64_t bytesRead = 0;         // bytes of all successful reads
    std::vector<std::uint64_t> unreadable; // block addresses of failed reads, the first 100
    std::int64_t slowReads = 0;          // successful reads other than read 0 over 500 ms
    double slowestMs = 0;                // longest read other than read 0, failed ones included
    double seconds = 0;                  // time spent reading, from the end of negotiation
    std::optional<std::string> stopped;  // why the scan ended early, one sentence
    std::int64_t failedReads = 0;        // reads counted as failed, not capped
    std::optional<double> warmUpMs;      // duration of read 0
    std::optional<ScanMap> map;          // present once the reads are planned
    std::optional<Reads> reads;          // the read command used, once negotiated
    std::optional<Reads> stalledOn;      // the command the enclosure stopped answering in negotiation
    std::optional<bool> cancelled;       // true when the caller cancelled; never false

    Result() = default;
    explicit Result(Mode scanMode) : mode(scanMode) {}

    // readsPlanned ≥ 1 and readsDone ≥ readsPlanned.
    bool finished() const;
    // totalBlocks × blockSize, saturating (a negative block size counts as 0).
    std::uint64_t totalBytes() const;
    // Full: totalBytes. Quick: min(readsPlanned × chunk, totalBytes), the chunk
    // being reads.chunkBytes or 524288 without reads.
    std::uint64_t plannedBytes() const;
    // bytesRead ÷ seconds ÷ 10^6, 0 without time.
    double averageMBps() const;
    // max(failedReads, entries in unreadable): the count shown and stored.
    std::int64_t unreadableCount() const;
    // readsDone ÷ readsPlanned, 0 when nothing was planned.
    double fraction() const;
    // readsDone × 100 ÷ readsPlanned in integers, 0 … 100; 0 when nothing was planned.
    std::int64_t percentDone() const;
    // seconds ÷ readsDone × reads left; nothing before the first read, without
    // time, when finished or stopped, or when no reads are left.
    std::optional<double> secondsLeft() const;

    nlohmann::json toJson() const;
    // Strict: a missing required key, a value of the wrong kind, an unknown
    // mode or a number that is not finite makes the whole result unreadable.
    static Support::Result<Result, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const Result&) const = default;
};

} // namespace DriveKit::SurfaceScan
