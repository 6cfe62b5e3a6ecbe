/*
 * Reads one drive of the shared files from the JSON scan straight into a DriveSummary.
 * driveSummary turns each key name into an index with keyOf, and readKey hands the value to the
 * reader for that field. The readers of objects share one shape: a first callback stores a Got for
 * each key it knows, and a closing callback checks which keys were there and decodes texts and
 * numbers that waited in locals. The scan's position is the state they share, so a callback has to
 * consume exactly one value per key, by reading or skipping it. In a listing, the health log and
 * insight pass through the same templates, filled with Unkept members.
 */
#include "Pelloran/rules/model/SharedFileScanInternal.h"

#include <array>

namespace Pelloran::SharedFileScan::scanning {

// A value read and checked as the value due, and not kept: for the parts of
// a drive a listing leaves out, read as strictly as when they are kept.
struct Unkept {};

// The string is still scanned although its view is dropped, so a malformed one fails a listing as
// it would fail a whole read.
Got text(JsonScan& scan, Unkept&)
{
    Got got = Got::bad;
    // When expect refuses the value, got holds the answer to pass on: bad, unless expect set
    // something else.
    if (!expect(scan, Kind::string, got)) return got;
    std::string_view value;
    return scan.string(value) ? Got::good : Got::bad;
}

// Goes through the reader for an optional number, so a null gets the same answer here as it does
// for a field that may be null.
Got int64(JsonScan& scan, Unkept&)
{
    std::optional<std::int64_t> value;
    return int64(scan, value);
}

// The member names must match those the field template uses, because that one template is compiled
// for this type and for the kept row. A key added to field needs a member here too, or listings no
// longer compile.
struct UnkeptField {
    Unkept label, value, note, key;
};

struct UnkeptIndicator {
    Unkept label, value, health, note, key;
    // A real status, not an Unkept: the indicator template assigns the decoded value to it once
    // the number has passed its range check.
    DriveKit::IndicatorStatus status{};
};

// Stands in for DriveInsight in the insight template, member for member. Its lists take the same
// readers as the kept ones, so each element is checked by the same code.
struct UnkeptInsight {
    UnkeptList<UnkeptField> general;
    UnkeptList<Unkept> volumeNames;
    UnkeptList<UnkeptIndicator> indicators;
    Unkept warningTempMinutes, criticalTempMinutes;
};

// Both numbers are needed: a space that gives only "free" is refused, not completed with a default
// total.
Got freeSpace(JsonScan& scan, FreeSpace& out)
{
    Got freeBytes = Got::none, totalBytes = Got::none;
    return object(
        scan,
        [&](std::string_view key) {
            if (key == "free") freeBytes = int64(scan, out.free);
            else if (key == "total") totalBytes = int64(scan, out.total);
            else scan.skipValue();
        },
        [&] { return required(freeBytes) && required(totalBytes); });
}

// The confidence arrives as text and is decoded only at the end, when it is certain that the key
// was there. An unknown word fails the forecast instead of falling back to some confidence.
Got forecast(JsonScan& scan, DriveKit::LifeForecast& out)
{
    Got low = Got::none, high = Got::none, confidence = Got::none, usesPrior = Got::none;
    std::string confidenceText;
    return object(
        scan,
        [&](std::string_view key) {
            if (key == "lowYears") low = real(scan, out.lowYears);
            else if (key == "highYears") high = real(scan, out.highYears);
            else if (key == "confidence") confidence = text(scan, confidenceText);
            else if (key == "usesPrior") usesPrior = flag(scan, out.usesPrior);
            else scan.skipValue();
        },
        [&] {
            if (!required(low) || !required(high) || !required(confidence) || !required(usesPrior)) return false;
            // JSON can write a number such as 1e999, which is beyond the range of a double. A year
            // count that comes out infinite is refused here, before it can reach any arithmetic on
            // the forecast.
            if (!std::isfinite(out.lowYears) || !std::isfinite(out.highYears)) return false;
            const auto decoded = DriveKit::forecastConfidenceFromRawValue(confidenceText);
            if (!decoded) return false;
            out.confidence = *decoded;
            return true;
        });
}

// A health row or general fact (DriveSummaryField, or UnkeptField).
template <class Field>
Got field(JsonScan& scan, Field& out)
{
    Got label = Got::none, value = Got::none, note = Got::none, key = Got::none;
    return object(
        scan,
        [&](std::string_view name) {
            if (name == "label") label = text(scan, out.label);
            else if (name == "value") value = text(scan, out.value);
            else if (name == "note") note = text(scan, out.note);
            else if (name == "key") key = text(scan, out.key);
            else scan.skipValue();
        },
        [&] { return required(label) && required(value) && required(note) && allowed(key); });
}

Got raid(JsonScan& scan, DriveKit::RAIDInfo& out)
{
    Got setName = Got::none, level = Got::none, status = Got::none, memberStatus = Got::none,
        memberCount = Got::none, setBSDName = Got::none;
    return object(
        scan,
        [&](std::string_view key) {
            if (key == "setName") setName = text(scan, out.setName);
            else if (key == "level") level = text(scan, out.level);
            else if (key == "status") status = text(scan, out.status);
            else if (key == "memberStatus") memberStatus = text(scan, out.memberStatus);
            else if (key == "memberCount") memberCount = int64(scan, out.memberCount);
            else if (key == "setBSDName") setBSDName = text(scan, out.setBSDName);
            else scan.skipValue();
        },
        [&] {
            // Only setBSDName may be missing; a set without its level, status or member count does
            // not read.
            return required(setName) && required(level) && required(status) && required(memberStatus) &&
                   required(memberCount) && allowed(setBSDName);
        });
}

Got volume(JsonScan& scan, DriveSummary::VolumeInfo& out)
{
    Got name = Got::none, mountPoint = Got::none, fileSystem = Got::none, timeMachine = Got::none,
        space = Got::none;
    return object(
        scan,
        [&](std::string_view key) {
            if (key == "name") name = text(scan, out.name);
            else if (key == "mountPoint") mountPoint = text(scan, out.mountPoint);
            else if (key == "fileSystem") fileSystem = text(scan, out.fileSystem);
            else if (key == "isTimeMachine") timeMachine = flag(scan, out.isTimeMachine);
            else if (key == "space") space = record(scan, out.space, &freeSpace);
            else scan.skipValue();
        },
        [&] {
            // A volume may lack its file system and its space, but a space that is present and
            // does not read still fails the volume.
            return required(name) && required(mountPoint) && allowed(fileSystem) && required(timeMachine) &&
                   allowed(space);
        });
}

// DriveInsight::Indicator, or UnkeptIndicator.
template <class Indicator>
Got indicator(JsonScan& scan, Indicator& out)
{
    Got label = Got::none, value = Got::none, health = Got::none, status = Got::none, note = Got::none,
        key = Got::none;
    // The file gives the status as a number. It waits here because it may be turned into an enum
    // value only after the range check in the closing callback.
    std::int64_t statusNumber = 0;
    return object(
        scan,
        [&](std::string_view name) {
            if (name == "label") label = text(scan, out.label);
            else if (name == "value") value = text(scan, out.value);
            else if (name == "health") health = int64(scan, out.health);
            else if (name == "status") status = int64(scan, statusNumber);
            else if (name == "note") note = text(scan, out.note);
            else if (name == "key") key = text(scan, out.key);
            else scan.skipValue();
        },
        [&] {
            if (!required(label) || !required(value) || !allowed(health) || !required(status) || !required(note) ||
                !allowed(key)) {
                return false;
            }
            // The number is an index into allIndicatorStatuses, so the order of that array is part
            // of the file format. The test for negatives must come before the cast: -1 as a
            // std::size_t would be a huge index. A number equal to the array's size is one past
            // the end and is refused as well.
            if (statusNumber < 0 || statusNumber >= static_cast<std::int64_t>(DriveKit::allIndicatorStatuses.size())) {
                return false;
            }
            out.status = DriveKit::allIndicatorStatuses[static_cast<std::size_t>(statusNumber)];
            return true;
        });
}

// field and indicator are templates, so their bare names cannot be passed to list. These generic
// lambdas choose the instance from the element they are given, which lets one reader serve both
// the kept and the unkept lists.
const auto fieldReader = [](JsonScan& scan, auto& out) { return field(scan, out); };
const auto indicatorReader = [](JsonScan& scan, auto& out) { return indicator(scan, out); };

// DriveInsight, or UnkeptInsight.
template <class Insight>
Got insight(JsonScan& scan, Insight& out)
{
    Got general = Got::none, volumeNames = Got::none, indicators = Got::none, warning = Got::none, critical = Got::none;
    return object(
        scan,
        [&](std::string_view key) {
            if (key == "general") general = list(scan, out.general, fieldReader);
            else if (key == "volumeNames") volumeNames = list(scan, out.volumeNames, [](JsonScan& s, auto& item) { return text(s, item); });
            else if (key == "indicators") indicators = list(scan, out.indicators, indicatorReader);
            else if (key == "warningTempMinutes") warning = int64(scan, out.warningTempMinutes);
            else if (key == "criticalTempMinutes") critical = int64(scan, out.criticalTempMinutes);
            else scan.skipValue();
        },
        [&] {
            // general and indicators have to be present, while the volume names and the two
            // temperature times may be missing. The rule is the same whether the insight is kept
            // or not.
            return required(general) && allowed(volumeNames) && required(indicators) && allowed(warning) && allowed(critical);
        });
}

Got selfTest(JsonScan& scan, DriveKit::SelfTest::Entry& out)
{
    Got kind = Got::none, outcome = Got::none, hours = Got::none, lba = Got::none;
    // Both numbers are read at full width and narrowed only after their checks, so that an
    // oversized value is refused and not wrapped into a valid one.
    std::int64_t kindNumber = 0, outcomeNumber = 0;
    std::optional<std::int64_t> failingLBA;
    return object(
        scan,
        [&](std::string_view key) {
            if (key == "kind") kind = int64(scan, kindNumber);
            else if (key == "outcome") outcome = int64(scan, outcomeNumber);
            else if (key == "powerOnHours") hours = int64(scan, out.powerOnHours);
            else if (key == "failingLBA") lba = int64(scan, failingLBA);
            else scan.skipValue();
        },
        [&] {
            if (!required(kind) || !required(outcome) || !required(hours) || !allowed(lba)) return false;
            // kind is stored in one byte: 255 passes, while 256 would become 0 in the cast below
            // and pass for another kind.
            if (kindNumber < 0 || kindNumber > 0xFF) return false;
            const auto decodedOutcome = DriveKit::SelfTest::outcomeFromRawValue(outcomeNumber);
            if (!decodedOutcome) return false;
            // The address is stored in 32 bits, so 4294967295 is the largest accepted; 4294967296
            // would wrap to 0. An entry without an address skips this test and leaves
            // out.failingLBA as it was.
            if (failingLBA && (*failingLBA < 0 || *failingLBA > 0xFFFF'FFFFll)) return false;
            out.kind = static_cast<std::uint8_t>(kindNumber);
            out.outcome = *decodedOutcome;
            if (failingLBA) out.failingLBA = static_cast<std::uint32_t>(*failingLBA);
            return true;
        });
}

Got historyFinding(JsonScan& scan, HistoryFinding& out)
{
    Got rule = Got::none, tier = Got::none, message = Got::none, points = Got::none, held = Got::none;
    std::string ruleText;
    // Optional, to tell a finding without a tier, which is accepted, from one whose tier is an
    // unknown word, which is refused below.
    std::optional<std::string> tierText;
    return object(
        scan,
        [&](std::string_view key) {
            if (key == "rule") rule = text(scan, ruleText);
            else if (key == "tier") tier = text(scan, tierText);
            else if (key == "message") message = text(scan, out.message);
            else if (key == "points") points = int64(scan, out.points);
            else if (key == "held") held = flag(scan, out.held);
            else scan.skipValue();
        },
        [&] {
            if (!required(rule) || !allowed(tier) || !required(message) || !allowed(points) || !required(held)) {
                return false;
            }
            const auto decodedRule = historyRuleFromRawValue(ruleText);
            if (!decodedRule) return false;
            out.rule = *decodedRule;
            if (tierText) {
                out.tier = tierFromRawValue(*tierText);
                // tierFromRawValue gives nothing for an unknown word. Without this test such a
                // finding would look like one that never had a tier.
                if (!out.tier) return false;
            }
            return true;
        });
}

Got transferMode(JsonScan& scan, DriveKit::TransferMode& out)
{
    Got current = Got::none, supported = Got::none, sataCurrent = Got::none, sataSupported = Got::none,
        appleSilicon = Got::none;
    return object(
        scan,
        [&](std::string_view key) {
            if (key == "current") current = text(scan, out.current);
            else if (key == "supported") supported = text(scan, out.supported);
            else if (key == "sataCurrent") sataCurrent = text(scan, out.sataCurrent);
            else if (key == "sataSupported") sataSupported = text(scan, out.sataSupported);
            else if (key == "appleSilicon") appleSilicon = flag(scan, out.appleSilicon);
            else scan.skipValue();
        },
        [&] {
            // No key is required, so an object that holds only appleSilicon reads, which is the
            // one field the internal sample sets on a Mac. A key that is present with a value of
            // the wrong kind still fails the record.
            return allowed(current) && allowed(supported) && allowed(sataCurrent) && allowed(sataSupported) &&
                   allowed(appleSilicon);
        });
}

// The status is a bare string, so there is no object to walk. Any result other than good is passed
// on unchanged, and out is written only once the word is known.
Got smartStatus(JsonScan& scan, DriveKit::SMARTStatus& out)
{
    std::string raw;
    const Got got = text(scan, raw);
    if (got != Got::good) return got;
    const auto status = DriveKit::smartStatusFromRawValue(raw);
    if (!status) return Got::bad;
    out = *status;
    return Got::good;
}

// The keys of a drive summary, in the order the file writes them (byte
// order, as a parsed document keeps its keys).
namespace summaryKey {
// Each enumerator is the index of its name in keyNames and of its result in driveSummary, so a new
// key goes at the same place in both lists, with keyCount kept last. forecastKey, insightKey,
// raidKey, smartStatusKey and transferModeKey have a suffix the file's keys lack: readKey brings
// these names into scope, where the bare ones would be ambiguous with the reader functions.
enum Key : std::size_t {
    bsdName, capacityBytes, ceilingMBps, dataErrors, dataWrittenBytes, disksOnTop, findings, flaggedSignals, forecastKey, hasVolumes, healthLog, history, hostsBootVolume, id, insightKey, isInternal, isRAIDMember, kind, lifeLeft, lifeUsed, line, link, linkNote, liveUSBHealth, model, modelHidden, mountPoint, name, ownScore, powerOnHours, raidKey, readOnly, readSource, score, selfTests, smartStatusKey, space, spare, systemDisk, temperatureC, tier, title, transferModeKey, usbKey, usbNVMeBridge, usbProductName, usbSignature, volumeName, volumes,
    keyCount
};
} // namespace summaryKey
using summaryKey::Key;
using summaryKey::keyCount;

constexpr std::array<std::string_view, keyCount> keyNames{
    "bsdName", "capacityBytes", "ceilingMBps", "dataErrors", "dataWrittenBytes", "disksOnTop", "findings", "flaggedSignals", "forecast", "hasVolumes", "healthLog", "history", "hostsBootVolume", "id", "insight", "isInternal", "isRAIDMember", "kind", "lifeLeft", "lifeUsed", "line", "link", "linkNote", "liveUSBHealth", "model", "modelHidden", "mountPoint", "name", "ownScore", "powerOnHours", "raid", "readOnly", "readSource", "score", "selfTests", "smartStatus", "space", "spare", "systemDisk", "temperatureC", "tier", "title", "transferMode", "usbKey", "usbNVMeBridge", "usbProductName", "usbSignature", "volumeName", "volumes"};

// The keys a summary may leave out (or give as null).
constexpr std::array<Key, 28> optionalKeys = [] {
    using namespace summaryKey;
    // The size must match the number of names. With fewer than 28 the code would still compile,
    // and the empty places would hold key 0, bsdName, which would quietly make that key optional.
    return std::array<Key, 28>{
    score,        lifeLeft,       lifeUsed,      spare,    dataErrors,     forecastKey, temperatureC,
    powerOnHours, dataWrittenBytes, link,        linkNote, ceilingMBps,    mountPoint,  volumeName,
    raidKey,      space,          usbKey,        usbSignature, usbProductName, isInternal, systemDisk,
    readOnly,     flaggedSignals, history,       ownScore, transferModeKey, hasVolumes, usbNVMeBridge};
}();

// Returns the key's index, or keyCount for an unknown name. hint carries the starting place from
// one call to the next and must begin at 0 for each drive; it affects only the speed, never the
// answer.
Key keyOf(std::string_view name, std::size_t& hint)
{
    // The file writes keys in one order; looking from the last one found on
    // makes the usual search a single comparison.
    for (std::size_t step = 0; step < keyCount; ++step) {
        // After capacityBytes (1) the hint is 2. If dataWrittenBytes (4) comes next, indexes 2, 3
        // and 4 are compared. After volumes (48) the hint is 49, which the remainder turns back to
        // 0.
        const std::size_t index = (hint + step) % keyCount;
        if (keyNames[index] == name) {
            hint = index + 1;
            return static_cast<Key>(index);
        }
    }
    // An unknown name costs a comparison with each of the 49 names and leaves the hint alone, so
    // the next known key is still found quickly.
    return keyCount;
}

// Consumes the value of one key and returns how it read. kind and tier go into the caller's texts,
// since they can be decoded only when the whole object has been seen.
Got readKey(JsonScan& scan, Key key, DriveSummary& out, std::string& kindText, std::string& tierText, Keep keep)
{
    using namespace summaryKey;
    switch (key) {
    case id: return text(scan, out.id);
    case bsdName: return text(scan, out.bsdName);
    case name: return text(scan, out.name);
    case model: return text(scan, out.model);
    case kind: return text(scan, kindText);
    case tier: return text(scan, tierText);
    case score: return int64(scan, out.score);
    case title: return text(scan, out.title);
    case line: return text(scan, out.line);
    case findings: return list(scan, out.findings, [](JsonScan& s, std::string& item) { return text(s, item); });
    case lifeLeft: return int64(scan, out.lifeLeft);
    case lifeUsed: return int64(scan, out.lifeUsed);
    case spare: return int64(scan, out.spare);
    case dataErrors: return uint64(scan, out.dataErrors);
    case forecastKey: return record(scan, out.forecast, &forecast);
    case temperatureC: return int64(scan, out.temperatureC);
    case powerOnHours: return uint64(scan, out.powerOnHours);
    case dataWrittenBytes: return uint64(scan, out.dataWrittenBytes);
    case capacityBytes: return int64(scan, out.capacityBytes);
    case link: return text(scan, out.link);
    case linkNote: return text(scan, out.linkNote);
    case ceilingMBps: return int64(scan, out.ceilingMBps);
    case readSource: return text(scan, out.readSource);
    case healthLog: {
        if (keep == Keep::whole) return list(scan, out.healthLog, fieldReader);
        // Read and dropped, not skipped: a row without its note must fail the drive in a listing
        // too.
        UnkeptList<UnkeptField> unkept;
        return list(scan, unkept, fieldReader);
    }
    case isRAIDMember: return flag(scan, out.isRAIDMember);
    case mountPoint: return text(scan, out.mountPoint);
    case volumeName: return text(scan, out.volumeName);
    case raidKey: return record(scan, out.raid, &raid);
    case modelHidden: return flag(scan, out.modelHidden);
    case hostsBootVolume: return flag(scan, out.hostsBootVolume);
    case space: return record(scan, out.space, &freeSpace);
    case volumes: return list(scan, out.volumes, &volume);
    case insightKey: {
        if (keep == Keep::whole) {
            // insight writes only the members it meets. Were the key given twice, volume names or
            // temperature times from the first insight would survive in the second if that one
            // left them out.
            out.insight = DriveInsight{};
            return insight(scan, out.insight);
        }
        UnkeptInsight unkept;
        return insight(scan, unkept);
    }
    case usbKey: return text(scan, out.usbKey);
    case usbSignature: return text(scan, out.usbSignature);
    case usbProductName: return text(scan, out.usbProductName);
    case disksOnTop: return list(scan, out.disksOnTop, [](JsonScan& s, std::string& item) { return text(s, item); });
    case smartStatusKey: return smartStatus(scan, out.smartStatus);
    case liveUSBHealth: return flag(scan, out.liveUSBHealth);
    case isInternal: {
        // Starts empty on each call, so a null ends as false even if an earlier isInternal said
        // true. got is returned separately, so a value of the wrong kind still fails the drive.
        // systemDisk below works the same way.
        std::optional<bool> value;
        const Got got = flag(scan, value);
        out.isInternal = value.value_or(false);
        return got;
    }
    case systemDisk: {
        std::optional<bool> value;
        const Got got = flag(scan, value);
        out.systemDisk = value.value_or(false);
        return got;
    }
    case selfTests: return list(scan, out.selfTests, &selfTest);
    case readOnly: return flag(scan, out.readOnly);
    case flaggedSignals:
        return list(scan, out.flaggedSignals, [](JsonScan& s, std::string& item) { return text(s, item); });
    case history: return list(scan, out.history, &historyFinding);
    case ownScore: return int64(scan, out.ownScore);
    case transferModeKey: return record(scan, out.transferMode, &transferMode);
    case hasVolumes: return flag(scan, out.hasVolumes);
    case usbNVMeBridge: return flag(scan, out.usbNVMeBridge);
    // There is no default label, so a compiler can warn when a key is added to the enum without a
    // case here.
    case keyCount: break;
    }
    scan.skipValue();
    return Got::none;
}

// Fields are written as their keys are met, so after a failure out may be half filled and the
// caller must discard it, as knownDrives does by erasing the entry.
Got driveSummary(JsonScan& scan, DriveSummary& out, Keep keep)
{
    // The slots start at Got's zero value, which therefore has to stand for a key that was not
    // seen.
    std::array<Got, keyCount> got{};
    std::string kindText, tierText;
    std::size_t hint = 0;
    return object(
        scan,
        [&](std::string_view keyName) {
            const Key key = keyOf(keyName, hint);
            // got has exactly keyCount slots, so an unknown key must leave before it is used as an
            // index.
            if (key == keyCount) {
                scan.skipValue();
                return;
            }
            // A repeated key overwrites its earlier result: a good value after a bad one passes,
            // and a bad one after a good one fails the drive.
            got[key] = readKey(scan, key, out, kindText, tierText, keep);
        },
        [&] {
            std::array<bool, keyCount> optional{};
            for (const Key key : optionalKeys) optional[key] = true;
            for (std::size_t key = 0; key < keyCount; ++key) {
                // A summary without "score" passes, as a limited drive has none, but one without
                // "title" fails. Lists differ too: findings, healthLog, volumes, disksOnTop and
                // selfTests must be present, while flaggedSignals and history may be missing.
                if (optional[key] ? !allowed(got[key]) : !required(got[key])) return false;
            }
            // Both keys are required, so their texts have been read by now. An unknown kind or
            // tier fails the whole drive, because no default is put in its place.
            const auto decodedKind = DriveKit::driveKindFromRawValue(kindText);
            if (!decodedKind) return false;
            out.kind = *decodedKind;
            const auto decodedTier = tierFromRawValue(tierText);
            if (!decodedTier) return false;
            out.tier = *decodedTier;
            return true;
        });
}

} // namespace Pelloran::SharedFileScan::scanning
