/*
 * Makes, files, stores and recalls the scans of drives. A scan that ends is built by `of`, put
 * into the dictionary by `merging` and written by `toJson`; `decode` reads the dictionary back
 * entry by entry through `SavedScan::fromJson`. A scan's `driveKey` and the key it is filed under
 * must agree: `merging` files by it and `decode` drops an entry where they differ. Which drive a
 * scan belongs to is left to SameDrive, both for the key and for the later lookup.
 */
#include "Pelloran/rules/scan/SavedScan.h"

#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Pelloran {

namespace {

// The stored map's two lists are looked at in the parsed document, before
// the map is decoded, so a damaged file never sizes a list of its own choosing.
std::optional<std::string> storedMapProblem(const nlohmann::json& result)
{
    if (!result.is_object()) return std::nullopt; // the result's own decoder says why
    const auto map = result.find("map");
    // A result without a map, or with a null one, passes here; the result's decoder has the last
    // word on it.
    if (map == result.end() || map->is_null()) return std::nullopt;
    if (!map->is_object()) return std::string("the scan map is not an object");
    const auto states = map->find("states");
    const auto speeds = map->find("mbps");
    if (states == map->end() || speeds == map->end() || !states->is_array() || !speeds->is_array()) {
        return std::string("the scan map lacks its lists of states and speeds");
    }
    if (states->size() != speeds->size()) {
        return std::string("the scan map's states and speeds differ in length");
    }
    // The lengths are equal by now, so this one test bounds both lists.
    if (states->size() > SavedScan::maxStoredRegions) return std::string("the scan map holds too many regions");
    return std::nullopt;
}

} // namespace

std::string SavedScan::fileKey(const DriveSummary& drive, const std::vector<DriveSummary>& listed)
{
    return SameDrive(listed).recordKey(drive);
}

SavedScan SavedScan::of(const DriveSummary& drive, const std::vector<DriveSummary>& listed, Support::Date date,
                        DriveKit::SurfaceScan::Result result)
{
    SavedScan scan;
    scan.driveKey = fileKey(drive, listed);
    scan.serial = SameDrive::serialOf(drive);
    scan.signature = drive.usbSignature;
    scan.place = drive.listKey().text();
    scan.driveName = drive.name;
    scan.model = drive.model;
    scan.date = date;
    scan.result = std::move(result);
    return scan;
}

SameDrive::Mark SavedScan::mark() const { return SameDrive::Mark::kept(serial, signature, place, driveKey, model); }

// The first test matters for a result with nothing planned, where 0 >= 0 alone would count as
// finished.
bool SavedScan::isFinished() const { return result.readsPlanned > 0 && result.readsDone >= result.readsPlanned; }

nlohmann::json SavedScan::toJson() const
{
    nlohmann::json json = nlohmann::json::object();
    json["driveKey"] = driveKey;
    // An absent value is left out, not written as null; `fromJson` reads these three as optional.
    if (serial) json["serial"] = *serial;
    if (signature) json["signature"] = *signature;
    if (place) json["place"] = *place;
    json["driveName"] = driveName;
    json["model"] = model;
    json["date"] = Support::formatIsoDate(date);
    json["result"] = result.toJson();
    return json;
}

Support::Result<SavedScan, std::string> SavedScan::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return Support::failure(std::string("a saved scan is not an object"));
    Support::JsonReader reader(json, "saved scan");
    SavedScan scan;
    scan.driveKey = reader.string("driveKey");
    scan.serial = reader.optionalString("serial");
    scan.signature = reader.optionalString("signature");
    scan.place = reader.optionalString("place");
    scan.driveName = reader.string("driveName");
    scan.model = reader.string("model");
    scan.date = reader.date("date");
    const nlohmann::json& result = reader.value("result");
    // One check covers all the reads above, and it comes before anything looks into `result`.
    if (!reader.ok()) return Support::failure(reader.error());
    if (auto problem = storedMapProblem(result)) return Support::failure("saved scan: " + *problem);
    auto decoded = DriveKit::SurfaceScan::Result::fromJson(result);
    if (!decoded.ok()) return Support::failure("saved scan: " + decoded.error());
    scan.result = std::move(decoded).value();
    return scan;
}

// Works on its own copy of the dictionary and returns it, so the caller has to store the result
// for the new scan to be kept.
std::map<std::string, SavedScan> SavedScans::merging(const SavedScan& scan, std::map<std::string, SavedScan> byDrive)
{
    const auto old = byDrive.find(scan.driveKey);
    if (old != byDrive.end()) {
        const bool foundNothing = scan.result.slowReads <= 0 && scan.result.unreadableCount() <= 0;
        // A clean scan stopped at 40 % leaves a finished one in place; the same scan with one slow
        // read replaces it, since the finding is worth more than the coverage.
        if (!scan.isFinished() && foundNothing && old->second.isFinished()) return byDrive;
    }
    byDrive[scan.driveKey] = scan;
    if (byDrive.size() <= maxDrives) return byDrive;
    // These pointers lead into `byDrive`, which must not change until the chosen scans have been
    // copied into `kept`.
    std::vector<const SavedScan*> newest;
    newest.reserve(byDrive.size());
    for (const auto& [key, saved] : byDrive) newest.push_back(&saved);
    // Ties go by key, so the trim is the same on every run.
    std::stable_sort(newest.begin(), newest.end(), [](const SavedScan* a, const SavedScan* b) { return a->date > b->date; });
    std::map<std::string, SavedScan> kept;
    // More than `maxDrives` entries are certain here, so the index stays in range. The new scan
    // gets no privilege: if its date is older than those of 16 others, it is the one left out.
    for (std::size_t index = 0; index < maxDrives; ++index) kept.emplace(newest[index]->driveKey, *newest[index]);
    return kept;
}

std::optional<SavedScan> SavedScans::lastScan(const DriveSummary& drive, const std::vector<DriveSummary>& listed) const
{
    // The search covers the whole dictionary instead of looking up the drive's present key,
    // because that key depends on which drives are listed and may differ from the one the scan was
    // filed under.
    const auto* newest = SameDrive(listed).newestOwned(drive, byDrive);
    if (!newest) return std::nullopt;
    return *newest;
}

nlohmann::json SavedScans::toJson() const
{
    nlohmann::json scans = nlohmann::json::object();
    for (const auto& [key, scan] : byDrive) scans[key] = scan.toJson();
    return nlohmann::json{{"byDrive", scans}};
}

Support::Result<DecodedSavedScans, std::string> SavedScans::decode(const nlohmann::json& json)
{
    if (!json.is_object()) return Support::failure(std::string("the saved scans are not an object"));
    const auto scans = json.find("byDrive");
    if (scans == json.end() || !scans->is_object()) {
        return Support::failure(std::string("the saved scans have no \"byDrive\" object"));
    }
    DecodedSavedScans decoded;
    for (const auto& [key, value] : scans->items()) {
        auto scan = SavedScan::fromJson(value);
        // The order of the tests matters, as `value()` may be asked for only once the scan has
        // decoded. An entry under a foreign key is refused because `merging` would not find it
        // when the same drive is scanned again.
        if (!scan.ok() || scan.value().driveKey != key) {
            // Counts each dropped entry but words only the first: two bad entries among five give
            // three scans, `dropped` 2 and one message.
            if (decoded.dropped++ == 0) {
                decoded.firstProblem = "\"" + key + "\": " + (scan.ok() ? "filed under another key" : scan.error());
            }
            continue;
        }
        decoded.scans.byDrive.emplace(key, std::move(scan).value());
    }
    return decoded;
}

} // namespace Pelloran
