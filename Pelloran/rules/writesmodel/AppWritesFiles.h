#pragma once

#include "DriveKit/writes/WriteHistory.h"
#include "Platform/Machine.h"
#include "Support/IsoDate.h"
#include "Support/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// Where the writes history lives between launches: "writes-slots.json" (the
// 10-minute slots) and "writes-days.json" (the day buckets) in the
// application's data folder, in the bucket format of the writes accounting.
struct AppWritesFiles {
    std::filesystem::path slots;
    std::filesystem::path days;

    static AppWritesFiles inFolder(const std::filesystem::path& folder);
    // The files of the machine the program shows: this computer's in the
    // folder; none for a simulated machine, whose scripted processes are
    // counted for the run alone and never mixed with this computer's history.
    static std::optional<AppWritesFiles> forMachine(const Platform::Machine& machine, const std::filesystem::path& folder);

    struct Loaded {
        std::vector<DriveKit::WriteHistory::Bucket> buckets;
        bool writable = true; // false: this process must never write the file
    };

    // Reads one file. A missing file is an empty history, silently. A file
    // that cannot be read or decoded is moved aside (so it is never written
    // over) and logged; what could be read of it is kept. A file from a newer
    // version is logged and never written by this process.
    static Loaded load(const std::filesystem::path& file, Support::Date now);

    // What one file holds, read as it is: nothing is moved aside, logged or
    // written (a render run only looks). A missing, unreadable or newer file
    // gives no buckets; a damaged one the buckets that can be read.
    static std::vector<DriveKit::WriteHistory::Bucket> peek(const std::filesystem::path& file);

    // Writes one file atomically, making its folder first.
    static Support::Result<void, std::string> save(const std::vector<DriveKit::WriteHistory::Bucket>& buckets,
                                                   const std::filesystem::path& file);
};

} // namespace Pelloran
