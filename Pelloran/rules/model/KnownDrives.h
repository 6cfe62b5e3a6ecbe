#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/SameDrive.h"
#include "Support/IsoDate.h"
#include "Support/JsonFile.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
    // seen stay. The known key names a kind of enclosure at a size, not a
    // drive: drives that share it (identical drives in identical enclosures,
    // often with one serial, or other drives in an enclosure of the same
    // kind) are all kept. A kept record is the drive seen now when it may be
    // that drive (SameDrive::mayBe) and it was in the same place, or when
    // their serial names no other drive of the key; the key goes to the
    // first drive of it seen now, every other one is kept under `freeSlot`.
    // `away`: drives listed from their last check's report that did not come
    // back after it. Each is entered as that report read it (its verdict,
    // score and serial) but keeps when its own record was last seen.
    KnownDrives merging(const std::vector<DriveSummary>& drives, Support::Date now,
                        const std::vector<DriveSummary>& away = {}) const;
    // The slot a drive that does not hold its key is kept under: its place
    // key (SameDrive::placeKey), or, when another drive once seen there holds
    // that, its place key numbered.
    std::string freeSlot(const DriveSummary& drive) const;

    // ---- The questions every reader asks of a record (the widget, the
    // command-line front, the links and the eject requests alike).

    // Whether the kept record is the attached drive's, one of the drives
    // `same` was made of (SameDrive: the serial where both know one, else the
    // place, never the key alone, which every drive of an enclosure kind and
    // size shares).
    static bool isRecordOf(const DriveSummary& kept, const DriveSummary& attached, const SameDrive& same);
    // The record of the attached drive, if any: the one under its key when
    // that is its own, else the most recently seen of its own.
    static std::optional<Entry> recordOf(const std::map<std::string, Entry>& entries, const DriveSummary& attached,
                                         const SameDrive& same);
    // The record under the slot `name`, else the first whose drive answers
    // to it (SameDrive::answersTo).
    static std::optional<Entry> named(const std::map<std::string, Entry>& entries, std::string_view name);
    // When a listed drive was last seen by its records: the newest of its
    // own (SameDrive), else `listedAt`. A drive listed while it is away (not
    // seen: its record is not renewed) was last seen then.
    static Support::Date lastSeenOf(const std::map<std::string, Entry>& entries, const DriveSummary& listed,
                                    const SameDrive& same, Support::Date listedAt);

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
    // now and the drives away (as `merging` enters them), written back. A file whose skipped entries the new one would drop
    // is moved aside first; a file that could not be moved aside is never
    // written over. Gives the merged entries.
    static KnownDrives publish(const std::optional<std::filesystem::path>& path,
                               const std::vector<DriveSummary>& visibleDrives, Support::Date now,
                               const std::vector<DriveSummary>& awayDrives = {});

    bool operator==(const KnownDrives&) const = default;
};

struct KnownDrives::Decoded {
    KnownDrives known;
    std::size_t skipped = 0;
    std::string firstSkipped;
};

} // namespace Pelloran
