/*
 * Stores drive summaries as JSON, reads them back, looks one up in a list and hashes them. Both
 * directions name the same keys by hand, so a field added to the writing side is lost on the next
 * load unless the reading side names it too. Reading passes one JsonReader through every field and
 * nested record. A failure is noted in that reader while the remaining fields are still read, and
 * a last check decides between the summary and the error. Callers therefore get a complete summary
 * or a message, never a half-filled one.
 */
#include "Pelloran/rules/model/DriveSummary.h"

#include "Pelloran/rules/model/JsonLists.h"
#include "Support/Hash.h"
#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

namespace Pelloran {

namespace {

// An empty optional leaves its key out instead of writing null. The test is on the optional, not
// on what it holds, so a score of 0 or a readOnly of false is still written and stays distinct
// from "not known".
template <class T>
void putOptional(nlohmann::json& json, const char* key, const std::optional<T>& value)
{
    if (value) json[key] = *value;
}

// The same rule for types that build their own JSON through toJson().
template <class T>
void putOptionalRecord(nlohmann::json& json, const char* key, const std::optional<T>& value)
{
    if (value) json[key] = value->toJson();
}

// A nested record the summary requires, decoded by its own reader.
template <class T, class Decode>
T requiredRecord(Support::JsonReader& reader, std::string_view key, Decode&& decode)
{
    // The reader is asked before anything is decoded, so a failed lookup never reaches the nested
    // decoder. The T{} returned on failure is only a filler: callers must check reader.ok() before
    // they use the record.
    const nlohmann::json& value = reader.value(key);
    if (!reader.ok()) return T{};
    auto decoded = decode(value);
    if (!decoded.ok()) {
        // Passes the nested failure on to the outer reader, with the key in front so that the
        // message tells which record was broken.
        reader.fail("\"" + std::string(key) + "\": " + decoded.error());
        return T{};
    }
    return std::move(decoded).value();
}

// An absent record and a broken one both come back empty; only the reader's state tells them
// apart. A record that is present but cannot be decoded thus fails the whole read, although
// leaving it out would have been fine.
template <class T, class Decode>
std::optional<T> optionalRecord(Support::JsonReader& reader, std::string_view key, Decode&& decode)
{
    const nlohmann::json* value = reader.optionalValue(key);
    if (!value) return std::nullopt;
    auto decoded = decode(*value);
    if (!decoded.ok()) {
        reader.fail("\"" + std::string(key) + "\": " + decoded.error());
        return std::nullopt;
    }
    return std::move(decoded).value();
}

} // namespace

nlohmann::json DriveSummary::VolumeInfo::toJson() const
{
    // nlohmann::json turns a brace list of pairs that each begin with a string into an object, not
    // an array.
    nlohmann::json json{{"name", name}, {"mountPoint", mountPoint}, {"isTimeMachine", isTimeMachine}};
    putOptional(json, "fileSystem", fileSystem);
    putOptionalRecord(json, "space", space);
    return json;
}

Support::Result<DriveSummary::VolumeInfo, std::string> DriveSummary::VolumeInfo::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "volume");
    VolumeInfo volume;
    volume.name = reader.string("name");
    volume.mountPoint = reader.string("mountPoint");
    volume.fileSystem = reader.optionalString("fileSystem");
    volume.isTimeMachine = reader.boolean("isTimeMachine");
    volume.space = optionalRecord<FreeSpace>(reader, "space", &FreeSpace::fromJson);
    // A bad "space" record ends up here as well, so it rejects the volume rather than dropping
    // just its free space.
    if (!reader.ok()) return Support::failure(reader.error());
    return volume;
}

// Keys that fromJson() requires are written unconditionally, lists included even when they are
// empty. Making one of them conditional here would make the stored summary unreadable.
nlohmann::json DriveSummary::toJson() const
{
    nlohmann::json json = nlohmann::json::object();
    json["id"] = id;
    json["bsdName"] = bsdName;
    json["name"] = name;
    json["model"] = model;
    json["kind"] = DriveKit::driveKindRawValue(kind);
    json["tier"] = rawValue(tier);
    putOptional(json, "score", score);
    json["title"] = title;
    json["line"] = line;
    json["findings"] = findings;
    putOptional(json, "lifeLeft", lifeLeft);
    putOptional(json, "lifeUsed", lifeUsed);
    putOptional(json, "spare", spare);
    putOptional(json, "dataErrors", dataErrors);
    putOptionalRecord(json, "forecast", forecast);
    putOptional(json, "temperatureC", temperatureC);
    putOptional(json, "powerOnHours", powerOnHours);
    putOptional(json, "dataWrittenBytes", dataWrittenBytes);
    json["capacityBytes"] = capacityBytes;
    putOptional(json, "link", link);
    putOptional(json, "linkNote", linkNote);
    putOptional(json, "ceilingMBps", ceilingMBps);
    json["readSource"] = readSource;
    json["healthLog"] = JsonLists::encoded(healthLog);
    json["isRAIDMember"] = isRAIDMember;
    putOptional(json, "mountPoint", mountPoint);
    putOptional(json, "volumeName", volumeName);
    putOptionalRecord(json, "raid", raid);
    json["modelHidden"] = modelHidden;
    json["hostsBootVolume"] = hostsBootVolume;
    putOptionalRecord(json, "space", space);
    json["volumes"] = JsonLists::encoded(volumes);
    json["insight"] = insight.toJson();
    putOptional(json, "usbKey", usbKey);
    putOptional(json, "usbSignature", usbSignature);
    putOptional(json, "usbProductName", usbProductName);
    json["disksOnTop"] = disksOnTop;
    json["smartStatus"] = DriveKit::smartStatusToJson(smartStatus);
    json["liveUSBHealth"] = liveUSBHealth;
    // Written only when true. Reading takes a missing key as false, so both values survive the
    // round trip.
    if (isInternal) json["isInternal"] = true;
    if (systemDisk) json["systemDisk"] = true;
    json["selfTests"] = JsonLists::encoded(selfTests);
    putOptional(json, "readOnly", readOnly);
    putOptional(json, "flaggedSignals", flaggedSignals);
    // No history and an empty history differ: the first leaves the key out, the second writes it
    // with an empty list.
    if (history) json["history"] = JsonLists::encoded(*history);
    putOptional(json, "ownScore", ownScore);
    putOptionalRecord(json, "transferMode", transferMode);
    putOptional(json, "hasVolumes", hasVolumes);
    putOptional(json, "usbNVMeBridge", usbNVMeBridge);
    return json;
}

Support::Result<DriveSummary, std::string> DriveSummary::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "drive summary");
    DriveSummary summary;
    summary.id = reader.string("id");
    summary.bsdName = reader.string("bsdName");
    summary.name = reader.string("name");
    summary.model = reader.string("model");
    // Kind and tier stay plain text for now; they become enum values only after the other fields
    // have been read.
    const auto kind = reader.string("kind");
    const auto tier = reader.string("tier");
    summary.score = reader.optionalInt64("score");
    summary.title = reader.string("title");
    summary.line = reader.string("line");
    summary.findings = JsonLists::required<std::string>(reader, "findings", &JsonLists::text);
    summary.lifeLeft = reader.optionalInt64("lifeLeft");
    summary.lifeUsed = reader.optionalInt64("lifeUsed");
    summary.spare = reader.optionalInt64("spare");
    summary.dataErrors = reader.optionalUInt64("dataErrors");
    summary.forecast = optionalRecord<DriveKit::LifeForecast>(reader, "forecast", &DriveKit::LifeForecast::fromJson);
    summary.temperatureC = reader.optionalInt64("temperatureC");
    summary.powerOnHours = reader.optionalUInt64("powerOnHours");
    summary.dataWrittenBytes = reader.optionalUInt64("dataWrittenBytes");
    summary.capacityBytes = reader.int64("capacityBytes");
    summary.link = reader.optionalString("link");
    summary.linkNote = reader.optionalString("linkNote");
    summary.ceilingMBps = reader.optionalInt64("ceilingMBps");
    summary.readSource = reader.string("readSource");
    summary.healthLog = JsonLists::required<Field>(reader, "healthLog", &Field::fromJson);
    summary.isRAIDMember = reader.boolean("isRAIDMember");
    summary.mountPoint = reader.optionalString("mountPoint");
    summary.volumeName = reader.optionalString("volumeName");
    summary.raid = optionalRecord<DriveKit::RAIDInfo>(reader, "raid", &DriveKit::RAIDInfo::fromJson);
    summary.modelHidden = reader.boolean("modelHidden");
    summary.hostsBootVolume = reader.boolean("hostsBootVolume");
    summary.space = optionalRecord<FreeSpace>(reader, "space", &FreeSpace::fromJson);
    summary.volumes = JsonLists::required<VolumeInfo>(reader, "volumes", &VolumeInfo::fromJson);
    summary.insight = requiredRecord<DriveInsight>(reader, "insight", &DriveInsight::fromJson);
    summary.usbKey = reader.optionalString("usbKey");
    summary.usbSignature = reader.optionalString("usbSignature");
    summary.usbProductName = reader.optionalString("usbProductName");
    summary.disksOnTop = JsonLists::required<std::string>(reader, "disksOnTop", &JsonLists::text);
    summary.smartStatus = requiredRecord<DriveKit::SMARTStatus>(reader, "smartStatus", &DriveKit::smartStatusFromJson);
    summary.liveUSBHealth = reader.boolean("liveUSBHealth");
    // Absent in files written before the key existed.
    summary.isInternal = reader.optionalBoolean("isInternal").value_or(false);
    summary.systemDisk = reader.optionalBoolean("systemDisk").value_or(false);
    summary.selfTests =
        JsonLists::required<DriveKit::SelfTest::Entry>(reader, "selfTests", &DriveKit::SelfTest::Entry::fromJson);
    summary.readOnly = reader.optionalBoolean("readOnly");
    summary.flaggedSignals = JsonLists::optional<std::string>(reader, "flaggedSignals", &JsonLists::text);
    summary.history = JsonLists::optional<HistoryFinding>(reader, "history", &HistoryFinding::fromJson);
    summary.ownScore = reader.optionalInt64("ownScore");
    summary.transferMode =
        optionalRecord<DriveKit::TransferMode>(reader, "transferMode", &DriveKit::TransferMode::fromJson);
    summary.hasVolumes = reader.optionalBoolean("hasVolumes");
    summary.usbNVMeBridge = reader.optionalBoolean("usbNVMeBridge");
    // Skipped after an earlier failure, because the text may then never have been read and a
    // complaint about an unknown kind would mislead.
    if (reader.ok()) {
        if (const auto known = DriveKit::driveKindFromRawValue(kind)) {
            summary.kind = *known;
        } else {
            reader.fail("\"" + kind + "\" is no drive kind");
        }
    }
    // Reached with a good reader only if the kind was known too, so a summary with both an unknown
    // kind and an unknown tier is reported for its kind.
    if (reader.ok()) {
        if (const auto known = tierFromRawValue(tier)) {
            summary.tier = *known;
        } else {
            reader.fail("\"" + tier + "\" is no tier");
        }
    }
    // The one gate for every read above: fillers and empty optionals left by a failure are
    // discarded here with the summary.
    if (!reader.ok()) return Support::failure(reader.error());
    return summary;
}

// Gives a copy of the first match, which stays valid when the list is replaced or sorted again.
std::optional<DriveSummary> DriveSummary::listedAs(const std::vector<DriveSummary>& drives, const ListKey& listKey)
{
    for (const auto& drive : drives) {
        if (drive.listKey() == listKey) return drive;
    }
    return std::nullopt;
}

// Several drives in the list may share an id, and the list key picks among them. With A and B both
// under the id and B's key given, A is remembered and B returned. If the key fits neither, A is
// returned; without a key, A is returned at once.
std::optional<DriveSummary> DriveSummary::withID(const std::vector<DriveSummary>& drives, const std::string& id,
                                                 const std::optional<ListKey>& listKey)
{
    const DriveSummary* first = nullptr;
    for (const auto& drive : drives) {
        if (drive.id != id) continue;
        if (!listKey || drive.listKey() == *listKey) return drive;
        if (!first) first = &drive;
    }
    // Empty only when no drive has the id; a list key that matches nothing does not cause it.
    if (!first) return std::nullopt;
    return *first;
}

} // namespace Pelloran

// Equal volumes must hash alike, so a field belongs here only if equality compares it too. Being
// noexcept, an exception while hashing would end the program.
std::size_t std::hash<Pelloran::DriveSummary::VolumeInfo>::operator()(
    const Pelloran::DriveSummary::VolumeInfo& volume) const noexcept
{
    return Support::hashValues(volume.name, volume.mountPoint, volume.fileSystem, volume.isTimeMachine, volume.space);
}

// Takes in readings such as temperatureC and powerOnHours, so the same drive hashes differently
// once a new read changes them. The hash stands for the summary's content, not for the drive's
// identity; look a drive up by id or list key instead.
std::size_t std::hash<Pelloran::DriveSummary>::operator()(const Pelloran::DriveSummary& s) const noexcept
{
    return Support::hashValues(s.id, s.bsdName, s.name, s.model, s.kind, s.tier, s.score, s.title, s.line, s.findings,
                               s.lifeLeft, s.lifeUsed, s.spare, s.dataErrors, s.forecast, s.temperatureC,
                               s.powerOnHours, s.dataWrittenBytes, s.capacityBytes, s.link, s.linkNote, s.ceilingMBps,
                               s.readSource, s.healthLog, s.isRAIDMember, s.mountPoint, s.volumeName, s.raid,
                               s.modelHidden, s.hostsBootVolume, s.space, s.volumes, s.insight, s.usbKey,
                               s.usbSignature, s.usbProductName, s.disksOnTop, s.smartStatus, s.liveUSBHealth, s.isInternal,
                               s.systemDisk,                               s.selfTests, s.readOnly, s.flaggedSignals, s.history, s.ownScore, s.transferMode,
                               s.hasVolumes, s.usbNVMeBridge);
}
