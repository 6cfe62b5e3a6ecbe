#include "Pelloran/rules/model/HiddenDrives.h"

#include "Pelloran/rules/model/SameDrive.h"
#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace Pelloran {

namespace {

bool holds(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

} // namespace

bool HiddenDrives::isHidden(const DriveSummary& drive, const std::vector<std::string>& hidden, const SameDrive& same)
{
    // The computer's own disk cannot be hidden: a list that names it (kept
    // from a build that let it be hidden) leaves it shown.
    if (drive.isSystemDisk()) return false;
    if (holds(hidden, drive.listKey().text())) return true;
    // A serial the list holds names the drive wherever it is plugged in,
    // unless another listed drive reports it too: the serial hid one of them.
    return SameDrive::serialOf(drive) && !same.hasTwin(drive) && holds(hidden, drive.id);
}

bool HiddenDrives::listHides(const std::vector<std::string>& keys, const DriveSummary& drive)
{
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& key) { return SameDrive::answersTo(drive, key); });
}

std::vector<std::string> HiddenDrives::keysFor(const std::vector<std::string>& hidden,
                                               const std::vector<DriveSummary>& attached,
                                               const std::vector<DriveSummary>& records)
{
    // The hidden drives, and the drives left shown: a record is hidden when
    // the list hides it or it is a hidden attached drive's own.
    const SameDrive same(attached);
    std::vector<const DriveSummary*> hiddenDrives;
    std::vector<const DriveSummary*> shownDrives;
    for (const auto& drive : attached) (isHidden(drive, hidden, same) ? hiddenDrives : shownDrives).push_back(&drive);
    const auto attachedHidden = hiddenDrives;
    const auto attachedShown = shownDrives;
    for (const auto& record : records) {
        const auto mark = SameDrive::Mark::of(record);
        const bool ofHidden = std::any_of(attachedHidden.begin(), attachedHidden.end(),
                                          [&](const DriveSummary* drive) { return same.owns(*drive, mark); });
        (ofHidden || isHidden(record, hidden, same) ? hiddenDrives : shownDrives).push_back(&record);
    }
    // Ordered byte by byte, which for UTF-8 is the order of the code points.
    std::set<std::string> keys(hidden.begin(), hidden.end());
    // A key or id that a shown drive answers to too (drives in enclosures of
    // one kind and size share a known key; a drive read without its serial
    // goes by its BSD name) would hide that drive as well: the hidden drive
    // is left to the keys it holds alone, its USB key at least.
    const auto shownAnswer = [&](const std::string& key) {
        return std::any_of(shownDrives.begin(), shownDrives.end(),
                           [&](const DriveSummary* other) { return SameDrive::answersTo(*other, key); });
    };
    for (const auto* drive : hiddenDrives) {
        for (const auto& key : SameDrive::namesOf(*drive)) {
            if (!shownAnswer(key)) keys.insert(key);
        }
    }
    // Readers hide a drive whose key or id the file holds: none of an
    // attached drive the app shows (a key of the list that such a drive
    // answers to too, as the serial of a drive hidden alone that an
    // identical drive beside it reports, hid another drive), the computer's
    // own disk among them, whatever an older copy of it was listed under.
    for (const auto* drive : attachedShown) {
        for (const auto& key : SameDrive::namesOf(*drive)) keys.erase(key);
    }
    for (const auto& record : records) {
        if (!record.isSystemDisk()) continue;
        for (const auto& key : SameDrive::namesOf(record)) keys.erase(key);
    }
    return {keys.begin(), keys.end()};
}

HiddenDrives::DriveKeys HiddenDrives::keysOf(const DriveSummary& drive, const std::vector<DriveSummary>& listed,
                                             const std::vector<DriveSummary>& records)
{
    const SameDrive same(listed);
    const ListKey row = drive.listKey();
    DriveKeys keys;
    keys.hiding.push_back(row.text());
    if (SameDrive::serialOf(drive) && !same.hasTwin(drive) && drive.id != row.text()) keys.hiding.push_back(drive.id);
    keys.held.push_back(drive.id);
    // What another listed drive answers to is that drive's key, never this one's.
    const auto othersKey = [&](const std::string& key) {
        return std::any_of(listed.begin(), listed.end(), [&](const DriveSummary& other) {
            return other.listKey() != row && (other.id == key || other.listKey().text() == key);
        });
    };
    const auto add = [&](const std::string& key) {
        if (othersKey(key)) return;
        if (std::find(keys.hiding.begin(), keys.hiding.end(), key) != keys.hiding.end()) return;
        if (std::find(keys.held.begin(), keys.held.end(), key) != keys.held.end()) return;
        keys.held.push_back(key);
    };
    for (const auto& record : records) {
        if (!same.owns(drive, SameDrive::Mark::of(record))) continue;
        add(record.listKey().text());
        add(record.id);
    }
    return keys;
}

nlohmann::json HiddenDrives::toJson() const { return nlohmann::json{{"version", formatVersion}, {"keys", keys}}; }

Support::Result<HiddenDrives::Decoded, std::string> HiddenDrives::fromJson(const nlohmann::json& json)
{
    if (Support::JsonFile::isNewerVersion(json, formatVersion)) {
        return Support::failure(std::string("hidden drives: written by a newer version"));
    }
    Support::JsonReader reader(json, "hidden drives");
    const nlohmann::json& list = reader.value("keys");
    if (!reader.ok()) return Support::failure(reader.error());
    if (!list.is_array()) return Support::failure(std::string("hidden drives: \"keys\" is not a list"));
    Decoded decoded;
    for (const auto& key : list) {
        if (key.is_string()) {
            decoded.hidden.keys.push_back(key.get<std::string>());
        } else {
            ++decoded.skipped;
        }
    }
    return decoded;
}

Support::Result<void, Support::JsonFile::WriteFailure>
HiddenDrives::write(const std::optional<std::filesystem::path>& path) const
{
    if (!path) return {};
    return Support::JsonFile::write(*path, toJson(), -1);
}

Support::JsonFile::Loaded<HiddenDrives::Decoded> HiddenDrives::load(const std::filesystem::path& path, Support::Date now)
{
    return Support::JsonFile::load<Decoded>(path, &HiddenDrives::fromJson, now);
}

bool HiddenDrives::publish(const std::optional<std::filesystem::path>& path, const std::vector<std::string>& hidden,
                           const std::vector<DriveSummary>& attached, const std::vector<DriveSummary>& records,
                           Support::Date now)
{
    const HiddenDrives fresh{keysFor(hidden, attached, records)};
    if (!path) return false;
    const auto loaded = load(*path, now);
    if (!loaded.safeToWrite()) return false;
    if (loaded.value) {
        if (loaded.value->skipped == 0 && loaded.value->hidden.keys == fresh.keys) return false;
        if (loaded.value->skipped > 0) {
            const std::string problem = std::to_string(loaded.value->skipped) + " keys are not text";
            if (Support::JsonFile::setAside(*path, problem, now).empty()) return false;
        }
    }
    (void)fresh.write(path); // a failed write is tried again at the next refresh
    return true;
}

} // namespace Pelloran
