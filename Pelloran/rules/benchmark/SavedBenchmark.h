#pragma once

#include "Pelloran/rules/benchmark/BenchRuns.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/SameDrive.h"
#include "Support/IsoDate.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// The last benchmark of one drive, kept across launches.
struct SavedBenchmark {
    std::string driveKey;   // the key it is filed under (SameDrive::recordKey when it ran)
    std::optional<std::string> serial;    // the drive's id when that was a serial
    std::optional<std::string> signature; // its USB signature, when it has one
    std::optional<std::string> place;     // the row it was listed as (its list key); absent in older files
    std::string driveName;  // its display name when it was tested
    std::string model;      // its model
    std::string connection; // how it is connected, in a word or two
    std::optional<std::string> link;
    std::optional<std::int64_t> ceilingMBps;
    Support::Date date;     // when the benchmark ran (whole seconds when stored)
    BenchRuns runs;

    // Files the benchmark as the drive's, one of `listed` (the drives listed
    // now): its key, and what tells its drive apart (serial, signature, row).
    void fileFor(const DriveSummary& drive, const std::vector<DriveSummary>& listed);
    // What the benchmark keeps of its drive, for SameDrive. One kept before
    // benchmarks kept their drive was filed under its row (USB key, else id).
    SameDrive::Mark mark() const;

    // {"driveKey", "serial"?, "signature"?, "place"?, "driveName", "model", "connection", "link"?,
    // "ceilingMBps"?, "date", "runs"}
    nlohmann::json toJson() const;
    static Support::Result<SavedBenchmark, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const SavedBenchmark&) const = default;
};

// The last benchmark of each drive, by drive key.
struct SavedBenchmarks {
    static constexpr std::size_t maxDrives = 32;

    std::map<std::string, SavedBenchmark> byDrive;

    // A copy with the benchmark filed under its drive key, replacing that
    // drive's earlier one; beyond 32 drives only the 32 newest remain.
    SavedBenchmarks inserting(const SavedBenchmark& benchmark) const;
    // The drive's benchmark: the newest whose drive it is (SameDrive), among
    // the drives listed now (`listed`, the drive among them).
    std::optional<SavedBenchmark> lastFor(const DriveSummary& drive, const std::vector<DriveSummary>& listed) const;

    // {"version": 1, "byDrive": {"<key>": {…}, …}}; compact.
    nlohmann::json toJson() const;
    // Strict: one entry that does not decode makes the whole document unusable.
    // A document of a newer version is refused.
    static Support::Result<SavedBenchmarks, std::string> fromJson(const nlohmann::json& json);
    static constexpr std::int64_t version = 1;

    bool operator==(const SavedBenchmarks&) const = default;
};

// A speed's number alone: one decimal while it rounds below 10, else a whole
// number, in the current locale ("9.9", "10", "1,235"). Not a number reads 0.
std::string speedNumberText(double mbps);

} // namespace Pelloran
