#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Support/IsoDate.h"
#include "Support/JsonFile.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// known-drives.json: every drive the app has shown in the last 180 days, at
// most 32, each as last shown and when, keyed by its known key. Lets the
// widget keep showing a chosen drive that is away and the command-line front
// answer for drives that are not attached.
struct KnownDrives {
    static constexpr std::int64_t formatVersion = 1;
    static constexpr std::int64_t keepSeconds = 15'552'000; // 180 days
    static constexpr std::size_t maxEntries = 32;

    struct Entry {
        DriveSummary drive;
        Support::Date lastSeen{}; // whole seconds in the file

        // {"drive", "lastSeen"}, both required.
        nlohmann::json toJson() const;
        static Support::Result<Entry, std::string> fromJson(const nlohmann::json& json);

        bool operator==(const Entry&) const = default;
    };

    std::map<std::string, Entry> entries;

    // The entries seen less than 180 days before now (later ones stay too),
    // with each drive entered as seen now under its known key (a later
    // record of the same drive wins); beyond 32 entries, the most recently
    // seen stay. Drives that share a known key (identical drives in
    // identical enclosures, often with one serial) are all kept: a kept
    // record is the drive seen now when it was in the same place, or when
    // their id names no other drive of the key; the key goes to the first
    // drive of it seen now, every other one is kept under `placeOf`.
    KnownDrives merging(const std::vector<DriveSummary>& drives, Support::Date now) const;
    // Where a drive that shares its known key is kept: the key and the
    // drive's place (its USB key, one drive in one port; else its BSD name).
    static std::string placeOf(const DriveSummary& drive);

    // {"version", "entries": {key: entry}}.
    nlohmann::json toJson() const;

    // What a file held: the entries that read, and how many did not.
    struct Decoded;
    // Entry by entry: an entry that does not read is skipped. Fails when the
    // document is not an object with an object of entries, or when a newer
    // version wrote it.
    static Support::Result<Decoded, std::string> fromJson(const nlohmann::json& json);

    // Writes atomically (0600); nothing without a path.
    Support::Result<void, Support::JsonFile::WriteFailure> write(const std::optional<std::filesystem::path>& path) const;
    // Reads the file; one that cannot be read, or is of a newer version, is
    // moved aside (Support::JsonFile::load).
    static Support::JsonFile::Loaded<Decoded> load(const std::filesystem::path& path, Support::Date now);

    // The publishing step: the stored entries merged with the drives shown
    // now, written back. A file whose skipped entries the new one would drop
    // is moved aside first; a file that could not be moved aside is never
    // written over. Gives the merged entries.
    static KnownDrives publish(const std::optional<std::filesystem::path>& path,
                               const std::vector<DriveSummary>& visibleDrives, Support::Date now);

    bool operator==(const KnownDrives&) const = default;
};

struct KnownDrives::Decoded {
    KnownDrives known;
    std::size_t skipped = 0;
    std::string firstSkipped;
};

} // namespace Pelloran
