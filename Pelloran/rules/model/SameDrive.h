#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/ListKey.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Pelloran {

// The one answer to "is this stored record this listed drive's?", asked by
// every store that keeps something of a drive: saved scans, the hidden list,
// mount changes, readings, eject states and the known drives.
//
// A serial names a drive when both sides know one. Without it, a USB
// signature names only an enclosure's model and size (every identical
// enclosure with an identical drive has it), so it counts only together with
// the place, the row the drive was listed as (its USB key: one drive in one
// port); and a record whose serial another listed row reports is that row's,
// never this one's. Where two listed rows report one serial (identical drives
// whose enclosures report the same serial), the place tells them apart.
//
// A drive goes by three keys, each for one use:
// - placeKey: where it sits (its known key and row), the name kept across
//   processes for a drive that shares its known key;
// - recordKey: the key a stored record (a saved scan, a benchmark) is filed
//   under, one per listed drive;
// - memoryKey: the key its own memory (last tier, notes' identity) is kept
//   under, the same whether or not a twin is listed.
class SameDrive {
public:
    // What a record keeps of the drive it was made for.
    struct Mark {
        std::optional<std::string> serial;    // the drive's id when that was a serial (more than its BSD name)
        std::optional<std::string> signature; // its USB signature
        std::optional<ListKey> place;         // the row it was listed as
        std::optional<std::string> model;     // the model it showed, where the record keeps one
        // A record that keeps only its drive's id (and its row where that is
        // more than the id): the id, a serial exactly when the listed drive
        // of that id reports it as one. Without its row such a record was
        // kept before records kept their place: the id then stands for the
        // drive alone (as such records were always read).
        std::optional<std::string> id;

        // Everything the drive tells now.
        static Mark of(const DriveSummary& drive);
        // What a stored record (a saved scan, a saved benchmark) kept of its
        // drive, filed under `key`. One kept before records kept their drive
        // was filed under its row (its USB key, else its id).
        static Mark kept(const std::optional<std::string>& serial, const std::optional<std::string>& signature,
                         const std::optional<std::string>& place, const std::string& key,
                         const std::optional<std::string>& model);
        // What a record that keeps its drive's id, and its row where that is
        // more than the id, tells (an hourly reading).
        static Mark keptByID(const std::string& id, const std::optional<ListKey>& row);

        bool operator==(const Mark&) const = default;
    };

    // `listed`: every drive listed now, attached or kept listed after a hand-over.
    explicit SameDrive(const std::vector<DriveSummary>& listed);

    // Whether the record belongs to `drive`, one of the listed drives.
    bool owns(const DriveSummary& drive, const Mark& record) const;
    // The newest of stored records filed by key (each with a `date` and the
    // `mark()` of its drive) that belongs to `drive`; none when none does.
    template <class Records>
    const typename Records::mapped_type* newestOwned(const DriveSummary& drive, const Records& records) const
    {
        const typename Records::mapped_type* newest = nullptr;
        for (const auto& [key, record] : records) {
            if ((!newest || record.date > newest->date) && owns(drive, record.mark())) newest = &record;
        }
        return newest;
    }
    // Another listed row reports the drive's serial: only the row tells them apart.
    bool hasTwin(const DriveSummary& drive) const;
    // The key a drive's own memory (its last tier, its notes' identity) is
    // kept under, the same whether or not a twin is listed: its serial, with
    // its row where it has a USB key (identical drives in identical
    // enclosures may report one serial, and only the port tells them apart,
    // the other plugged in or not); without a serial, its place key.
    static std::string memoryKey(const DriveSummary& drive);
    // The row a memory key holds: what follows its last space (a USB key or
    // an id, which hold none). None for a serial kept alone.
    static std::optional<std::string_view> rowOfMemoryKey(std::string_view key);
    // The key of `keys` (a memory's keys, ascending) that holds `drive`'s
    // memory: its own key; else, beside a twin, its place key (where such
    // drives were kept before); else, when no other listed row reports its
    // serial, the one key of its serial (the serial alone, or with another
    // row: the drive moved to another port, or was kept before rows were).
    // None when there is none, or when the serial has more than one such key
    // (it cannot be told whose). `keys`: a range of strings.
    template <class Keys>
    std::optional<std::string> memoryOf(const DriveSummary& drive, const Keys& keys) const
    {
        const auto holds = [&](const std::string& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
        if (std::string own = memoryKey(drive); holds(own)) return own;
        if (hasTwin(drive)) {
            if (std::string place = placeKey(drive); holds(place)) return place;
            return std::nullopt;
        }
        const auto serial = serialOf(drive);
        if (!serial) return std::nullopt;
        std::optional<std::string> found;
        for (const auto& key : keys) {
            if (!keptForSerial(key, *serial)) continue;
            if (found) return std::nullopt;
            found = key;
        }
        return found;
    }

    // The first listed drive that `earlier` (a row of an earlier list) is.
    const DriveSummary* rowOf(const DriveSummary& earlier) const;
    // The key a record of one listed drive is filed under, one per drive:
    // its serial when no other listed row reports it, else its known key
    // and its row (a USB signature names an enclosure model and size, not a
    // drive: two drives in identical enclosures never share a key).
    std::string recordKey(const DriveSummary& drive) const;

    // ---- The names a drive goes by across processes and launches: a widget's
    // chosen drive, a link, the hidden list, the known drives' slots, the
    // command-line front's ids and the eject requests.

    // Where a drive that shares its known key sits: the key and its row (its
    // USB key, one drive in one port; else its id).
    static std::string placeKey(const DriveSummary& drive);
    // Every name of the drive: its known key, its id and its place key.
    static std::array<std::string, 3> namesOf(const DriveSummary& drive);
    // Whether `name` names the drive: it is one of its names.
    static bool answersTo(const DriveSummary& drive, std::string_view name);
    // The name that names `drive` alone among `drives` (of which it is one):
    // its known key, else its id, else its place key. A name that is kept (a
    // widget's chosen drive) is never a BSD name, which the next plug may
    // give another drive: its place key stands in for it.
    template <typename Drives, typename DriveOf>
    static std::string nameAmong(const DriveSummary& drive, const Drives& drives, const DriveOf& driveOf,
                                 bool kept = false)
    {
        const auto alone = [&](const std::string& name) {
            std::size_t answering = 0;
            for (const auto& other : drives) answering += answersTo(driveOf(other), name) ? 1 : 0;
            return answering <= 1;
        };
        if (std::string key = drive.knownKey(); alone(key)) return key;
        if ((!kept || serialOf(drive)) && alone(drive.id)) return drive.id;
        return placeKey(drive);
    }

    // The serial the drive reports: its id when that is more than its BSD name.
    static std::optional<std::string> serialOf(const DriveSummary& drive);
    // Whether a kept record may be of the drive seen now, as far as what
    // does not place them tells: the same known key, models that do not tell
    // them apart (DriveSummary::mayHaveRecordedModel) and no two different
    // serials. The known drives' merge pairs this with the place.
    static bool mayBe(const DriveSummary& kept, const DriveSummary& seen);

private:
    // Whether a memory key is one of the serial's: the serial alone, or the
    // serial and a row (a USB key, which holds no space).
    static bool keptForSerial(std::string_view key, std::string_view serial);
    // Another listed row than `row` reports `serial`.
    bool reportedElsewhere(const std::string& serial, const ListKey& row) const;

    const std::vector<DriveSummary>* listed_;
    std::vector<std::pair<ListKey, std::string>> serials_; // (row, serial) of each listed drive that reports one
};

} // namespace Pelloran
