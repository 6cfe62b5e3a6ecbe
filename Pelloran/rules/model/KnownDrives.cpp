#include "Pelloran/rules/model/KnownDrives.h"

#include "DriveKit/discovery/DriveNaming.h"
#include "Pelloran/rules/model/SameDrive.h"
#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

namespace Pelloran {

std::string DriveSummary::knownKey() const
{
    if (kind == Kind::usb && usbSignature) return "usb:" + *usbSignature;
    if (id != bsdName) return id;
    // A drive named by a placeholder ("Internal drive") keeps its key in every display language.
    return "name:" + DriveKit::languageFreeName(name) + ":" + std::to_string(capacityBytes);
}

namespace {

// The drive reported a serial: its id is more than its BSD name.
bool reportsSerial(const DriveSummary& drive) { return SameDrive::serialOf(drive).has_value(); }

} // namespace

bool KnownDrives::isRecordOf(const DriveSummary& kept, const DriveSummary& attached, const SameDrive& same)
{
    return same.owns(attached, SameDrive::Mark::of(kept));
}

std::optional<KnownDrives::Entry> KnownDrives::recordOf(const std::map<std::string, Entry>& entries,
                                                        const DriveSummary& attached, const SameDrive& same)
{
    if (const auto atKey = entries.find(attached.knownKey());
        atKey != entries.end() && isRecordOf(atKey->second.drive, attached, same)) {
        return atKey->second;
    }
    const Entry* newest = nullptr;
    for (const auto& [slot, entry] : entries) {
        if ((!newest || entry.lastSeen > newest->lastSeen) && isRecordOf(entry.drive, attached, same)) newest = &entry;
    }
    if (!newest) return std::nullopt;
    return *newest;
}

std::optional<KnownDrives::Entry> KnownDrives::named(const std::map<std::string, Entry>& entries, std::string_view name)
{
    if (const auto found = entries.find(std::string(name)); found != entries.end()) return found->second;
    for (const auto& [slot, entry] : entries) {
        if (SameDrive::answersTo(entry.drive, name)) return entry;
    }
    return std::nullopt;
}

Support::Date KnownDrives::lastSeenOf(const std::map<std::string, Entry>& entries, const DriveSummary& listed,
                                      const SameDrive& same, Support::Date listedAt)
{
    const Entry* newest = nullptr;
    for (const auto& [slot, entry] : entries) {
        if ((!newest || entry.lastSeen > newest->lastSeen) && isRecordOf(entry.drive, listed, same)) newest = &entry;
    }
    return newest ? newest->lastSeen : listedAt;
}

std::string KnownDrives::freeSlot(const DriveSummary& drive) const
{
    const std::string place = SameDrive::placeKey(drive);
    std::string slot = place;
    for (int n = 2; entries.count(slot) > 0; ++n) slot = place + " " + std::to_string(n);
    return slot;
}

nlohmann::json KnownDrives::Entry::toJson() const
{
    return nlohmann::json{{"drive", drive.toJson()}, {"lastSeen", Support::formatIsoDate(lastSeen)}};
}

Support::Result<KnownDrives::Entry, std::string> KnownDrives::Entry::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "known drive");
    Entry entry;
    entry.lastSeen = reader.date("lastSeen");
    const nlohmann::json& drive = reader.value("drive");
    if (!reader.ok()) return Support::failure(reader.error());
    auto summary = DriveSummary::fromJson(drive);
    if (!summary.ok()) return Support::failure("known drive: " + summary.error());
    entry.drive = std::move(summary).value();
    return entry;
}

KnownDrives KnownDrives::merging(const std::vector<DriveSummary>& drives, Support::Date now,
                                 const std::vector<DriveSummary>& away) const
{
    KnownDrives merged;
    for (const auto& [key, entry] : entries) {
        if (now - entry.lastSeen < std::chrono::seconds{keepSeconds}) merged.entries.emplace(key, entry);
    }
    // Identical drives in identical enclosures share a known key, often a
    // serial too, and the key names a kind of enclosure at a size, not the
    // drive in it: no drive is forgotten because others share its key. A
    // kept record is the drive seen now only when it may be the same drive
    // (its model, and its serial where both are known, say nothing else)
    // and it was seen in the same place, or their serial names no other
    // drive of the key, kept or seen now. The key stands for the drive seen
    // now (the first of this refresh); any other drive of the key is kept in
    // a slot of its own (`freeSlot`).
    //
    // A drive away (listed from its last check's report, not attached) is
    // entered the same way, as that report read it, but was not seen now:
    // its entry keeps when its own record was last seen.
    std::vector<std::pair<const DriveSummary*, bool>> given; // (drive, seen now)
    for (const auto& drive : drives) given.emplace_back(&drive, true);
    for (const auto& drive : away) given.emplace_back(&drive, false);
    std::map<std::pair<std::string, std::string>, int> seenNow; // (key, serial) → drives given
    for (const auto& [drive, seen] : given) {
        if (reportsSerial(*drive)) ++seenNow[{drive->knownKey(), drive->id}];
    }
    std::set<std::string> taken; // the slots written by this refresh
    for (const auto& [givenDrive, seenFlag] : given) {
        const DriveSummary& drive = *givenDrive;
        const bool seen = seenFlag;
        std::optional<Support::Date> lastSeen;
        if (seen) lastSeen = now;
        const std::string key = drive.knownKey();
        const std::string place = SameDrive::placeKey(drive);
        const auto mayBeIt = [&](const auto& entry) {
            return taken.count(entry.first) == 0 && SameDrive::mayBe(entry.second.drive, drive);
        };
        const auto sameSerial = [&](const auto& entry) { return reportsSerial(drive) && entry.second.drive.id == drive.id; };
        const auto carriers = std::count_if(merged.entries.begin(), merged.entries.end(),
                                            [&](const auto& entry) { return mayBeIt(entry) && sameSerial(entry); });
        const bool serialNamesIt = reportsSerial(drive) && seenNow[{key, drive.id}] == 1 && carriers <= 1;
        std::erase_if(merged.entries, [&](const auto& entry) {
            const bool samePlace = SameDrive::placeKey(entry.second.drive) == place;
            // The same drive given twice by this refresh: the later wins.
            const bool replaced = taken.count(entry.first) > 0
                                      ? samePlace
                                      : mayBeIt(entry) && (samePlace || (serialNamesIt && sameSerial(entry)));
            if (replaced && !seen && (!lastSeen || entry.second.lastSeen > *lastSeen)) lastSeen = entry.second.lastSeen;
            return replaced;
        });
        std::string slot = key;
        if (const auto atKey = merged.entries.find(key); atKey != merged.entries.end()) {
            if (taken.count(key) > 0) {
                slot = merged.freeSlot(drive); // a second drive of the key seen now
            } else {
                // Another drive of the key, seen before, moves to a slot of its own.
                Entry other = std::move(atKey->second);
                merged.entries.erase(atKey);
                const std::string otherSlot = merged.freeSlot(other.drive);
                merged.entries.emplace(otherSlot, std::move(other));
            }
        }
        // An away drive never recorded before was last seen by its check, now.
        merged.entries.insert_or_assign(slot, Entry{drive, lastSeen.value_or(now)});
        taken.insert(slot);
    }
    if (merged.entries.size() <= maxEntries) return merged;

    // The most recently seen stay; among equal times, the lower keys.
    std::vector<std::map<std::string, Entry>::const_iterator> order;
    for (auto entry = merged.entries.cbegin(); entry != merged.entries.cend(); ++entry) order.push_back(entry);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a->second.lastSeen > b->second.lastSeen; });
    KnownDrives kept;
    for (std::size_t i = 0; i < maxEntries; ++i) kept.entries.emplace(order[i]->first, order[i]->second);
    return kept;
}

nlohmann::json KnownDrives::toJson() const
{
    nlohmann::json list = nlohmann::json::object();
    for (const auto& [key, entry] : entries) list[key] = entry.toJson();
    return nlohmann::json{{"version", formatVersion}, {"entries", std::move(list)}};
}

Support::Result<KnownDrives::Decoded, std::string> KnownDrives::fromJson(const nlohmann::json& json)
{
    if (Support::JsonFile::isNewerVersion(json, formatVersion)) {
        return Support::failure(std::string("known drives: written by a newer version"));
    }
    Support::JsonReader reader(json, "known drives");
    const nlohmann::json& list = reader.value("entries");
    if (!reader.ok()) return Support::failure(reader.error());
    if (!list.is_object()) return Support::failure(std::string("known drives: \"entries\" is not an object"));
    Decoded decoded;
    for (const auto& [key, value] : list.items()) {
        auto entry = Entry::fromJson(value);
        if (!entry.ok()) {
            if (decoded.skipped++ == 0) decoded.firstSkipped = "\"" + key + "\": " + entry.error();
            continue;
        }
        decoded.known.entries.emplace(key, std::move(entry).value());
    }
    return decoded;
}

Support::Result<void, Support::JsonFile::WriteFailure>
KnownDrives::write(const std::optional<std::filesystem::path>& path) const
{
    if (!path) return {};
    return Support::JsonFile::write(*path, toJson(), -1);
}

Support::JsonFile::Loaded<KnownDrives::Decoded> KnownDrives::load(const std::filesystem::path& path, Support::Date now)
{
    return Support::JsonFile::load<Decoded>(path, &KnownDrives::fromJson, now);
}

KnownDrives KnownDrives::publish(const std::optional<std::filesystem::path>& path,
                                 const std::vector<DriveSummary>& visibleDrives, Support::Date now,
                                 const std::vector<DriveSummary>& awayDrives)
{
    if (!path) return KnownDrives{}.merging(visibleDrives, now, awayDrives);
    const auto loaded = load(*path, now);
    KnownDrives stored;
    bool writable = loaded.safeToWrite();
    if (loaded.value) {
        stored = loaded.value->known;
        if (loaded.value->skipped > 0) {
            const std::string problem = std::to_string(loaded.value->skipped) +
                                        " entries could not be read (the first: " + loaded.value->firstSkipped + ")";
            writable = !Support::JsonFile::setAside(*path, problem, now).empty();
        }
    }
    auto merged = stored.merging(visibleDrives, now, awayDrives);
    if (writable) (void)merged.write(path); // a failed write is tried again at the next refresh
    return merged;
}

} // namespace Pelloran
