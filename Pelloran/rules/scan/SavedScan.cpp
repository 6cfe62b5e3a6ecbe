#include "Pelloran/rules/scan/SavedScan.h"

#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Pelloran {

namespace {

void addKey(std::vector<std::string>& keys, const std::optional<std::string>& key)
{
    if (!key) return;
    if (std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
}

// The stored map's two lists are looked at in the parsed document, before
// the map is decoded, so a damaged file never sizes a list of its own choosing.
std::optional<std::string> storedMapProblem(const nlohmann::json& result)
{
    if (!result.is_object()) return std::nullopt; // the result's own decoder says why
    const auto map = result.find("map");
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
    if (states->size() > SavedScan::maxStoredRegions) return std::string("the scan map holds too many regions");
    return std::nullopt;
}

} // namespace

std::vector<std::string> SavedScan::candidateKeys(const DriveSummary& drive)
{
    std::vector<std::string> keys;
    if (drive.id != drive.bsdName) addKey(keys, drive.id);
    addKey(keys, drive.usbSignature);
    addKey(keys, drive.usbKey ? drive.usbKey : std::optional<std::string>(drive.id));
    return keys;
}

SavedScan SavedScan::of(const DriveSummary& drive, Support::Date date, DriveKit::SurfaceScan::Result result)
{
    SavedScan scan;
    scan.driveKey = candidateKeys(drive).front();
    if (drive.id != drive.bsdName) scan.serial = drive.id;
    scan.signature = drive.usbSignature;
    scan.driveName = drive.name;
    scan.model = drive.model;
    scan.date = date;
    scan.result = std::move(result);
    return scan;
}

bool SavedScan::isFinished() const { return result.readsPlanned > 0 && result.readsDone >= result.readsPlanned; }

nlohmann::json SavedScan::toJson() const
{
    nlohmann::json json = nlohmann::json::object();
    json["driveKey"] = driveKey;
    if (serial) json["serial"] = *serial;
    if (signature) json["signature"] = *signature;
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
    scan.driveName = reader.string("driveName");
    scan.model = reader.string("model");
    scan.date = reader.date("date");
    const nlohmann::json& result = reader.value("result");
    if (!reader.ok()) return Support::failure(reader.error());
    if (auto problem = storedMapProblem(result)) return Support::failure("saved scan: " + *problem);
    auto decoded = DriveKit::SurfaceScan::Result::fromJson(result);
    if (!decoded.ok()) return Support::failure("saved scan: " + decoded.error());
    scan.result = std::move(decoded).value();
    return scan;
}

std::map<std::string, SavedScan> SavedScans::merging(const SavedScan& scan, std::map<std::string, SavedScan> byDrive)
{
    const auto old = byDrive.find(scan.driveKey);
    if (old != byDrive.end()) {
        const bool foundNothing = scan.result.slowReads <= 0 && scan.result.unreadableCount() <= 0;
        if (!scan.isFinished() && foundNothing && old->second.isFinished()) return byDrive;
    }
    byDrive[scan.driveKey] = scan;
    if (byDrive.size() <= maxDrives) return byDrive;
    std::vector<const SavedScan*> newest;
    newest.reserve(byDrive.size());
    for (const auto& [key, saved] : byDrive) newest.push_back(&saved);
    // Ties go by key, so the trim is the same on every run.
    std::stable_sort(newest.begin(), newest.end(), [](const SavedScan* a, const SavedScan* b) { return a->date > b->date; });
    std::map<std::string, SavedScan> kept;
    for (std::size_t index = 0; index < maxDrives; ++index) kept.emplace(newest[index]->driveKey, *newest[index]);
    return kept;
}

std::optional<SavedScan> SavedScans::lastScan(const DriveSummary& drive) const
{
    const bool hasIdentity = drive.id != drive.bsdName;
    for (const std::string& key : SavedScan::candidateKeys(drive)) {
        const auto found = byDrive.find(key);
        if (found == byDrive.end()) continue;
        const SavedScan& entry = found->second;
        bool belongs = false;
        bool sameSerial = false;
        if (entry.serial && hasIdentity) {
            belongs = sameSerial = *entry.serial == drive.id;
        } else if (entry.signature && drive.usbSignature) {
            belongs = *entry.signature == *drive.usbSignature;
        } else {
            belongs = entry.driveKey == (drive.usbKey ? *drive.usbKey : drive.id);
        }
        // Every drive of one size in one enclosure model has the same
        // signature, and a port's key is any drive's plugged into it: a scan
        // recorded for another model of drive is never this drive's. A
        // matching serial names the drive whatever model it showed then.
        if (belongs && (sameSerial || drive.mayHaveRecordedModel(entry.model))) return entry;
    }
    return std::nullopt;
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
        if (!scan.ok() || scan.value().driveKey != key) {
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
