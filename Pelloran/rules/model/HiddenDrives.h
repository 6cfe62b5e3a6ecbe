#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/SameDrive.h"
#include "Support/IsoDate.h"
#include "Support/JsonFile.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// hidden-drives.json: every key under which a drive the person hid may be
// known, so that a reader can leave out hidden drives knowing only the drive
// (`listHides`): a drive is hidden when the list holds one of its names
// (SameDrive::namesOf: its known key, its id or its place key).
struct HiddenDrives {
    static constexpr std::int64_t formatVersion = 1;

    std::vector<std::string> keys; // without repeats, ascending

    // The person's hidden list, plus for every drive it names (by its USB
    // key, else its id, or by its id) the drive's names (its id, known key
    // and place key), each unless a drive left shown answers to it too (drives share known
    // keys, and a drive without a serial goes by its BSD name). `attached`:
    // the app's drives; `records`: the remembered ones. A record of a hidden
    // attached drive (SameDrive: as it was listed before, under an id or in
    // a row it no longer shows) is that drive, hidden too, never a shown one.
    // (The list the file holds; named apart from the field it fills.)
    static std::vector<std::string> keysFor(const std::vector<std::string>& hidden,
                                            const std::vector<DriveSummary>& attached,
                                            const std::vector<DriveSummary>& records = {});
    // The keys of the person's list that concern one drive.
    struct DriveKeys {
        // What the drive is hidden under, in order: its row (list key), then
        // its id where that is a serial no other listed row reports.
        std::vector<std::string> hiding;
        // Every other key the list may hold for the drive, all of them
        // removed when it is shown again: its id, and the rows and ids of
        // its records (SameDrive), the ones it was hidden under when it was
        // listed so, unless another listed drive answers to one.
        std::vector<std::string> held;
    };
    // `listed`: the app's drives, the drive among them; `records`: the remembered ones.
    static DriveKeys keysOf(const DriveSummary& drive, const std::vector<DriveSummary>& listed,
                            const std::vector<DriveSummary>& records);
    // Whether the person's list hides the drive, as the app's own lists
    // decide it: the list holds its row (list key), or its id where that is
    // a serial no other listed row reports (`same`, made of the drives
    // listed now, the drive among them). Of drives that report one serial
    // each is hidden by its row alone, as `keysOf` hides it.
    static bool isHidden(const DriveSummary& drive, const std::vector<std::string>& hidden, const SameDrive& same);
    // Whether the file's list hides the drive, as its readers decide it (the
    // widget, the command-line front).
    static bool listHides(const std::vector<std::string>& keys, const DriveSummary& drive);

    // {"version", "keys"}.
    nlohmann::json toJson() const;

    struct Decoded;
    // Element by element; fails when "keys" is missing or not a list, or when
    // a newer version wrote the file.
    static Support::Result<Decoded, std::string> fromJson(const nlohmann::json& json);

    Support::Result<void, Support::JsonFile::WriteFailure> write(const std::optional<std::filesystem::path>& path) const;
    static Support::JsonFile::Loaded<Decoded> load(const std::filesystem::path& path, Support::Date now);

    // The publishing step: writes the keys of the hidden list and the drives
    // unless the file already holds exactly them. True when it wrote (the
    // widget's timelines are then reloaded). A file that could not be moved
    // aside is never written over.
    static bool publish(const std::optional<std::filesystem::path>& path, const std::vector<std::string>& hidden,
                        const std::vector<DriveSummary>& attached, const std::vector<DriveSummary>& records,
                        Support::Date now);

    bool operator==(const HiddenDrives&) const = default;
};

struct HiddenDrives::Decoded {
    HiddenDrives hidden;
    std::size_t skipped = 0; // elements that are not text
};

} // namespace Pelloran
