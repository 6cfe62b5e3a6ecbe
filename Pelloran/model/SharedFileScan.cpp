#include "Pelloran/model/SharedFileScan.h"

#include "Support/JsonScan.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Pelloran::SharedFileScan {

namespace scanning {

using Support::JsonScan;
using Kind = JsonScan::Kind;

// What one key's value gave: nothing (null, which reads as a missing key),
// a value of the type due, or something else. A record reads when every
// required key gave a value and no key gave something else; of a key given
// twice, the last counts, as it does in a parsed document.
enum class Got : unsigned char { none, good, bad };

// A null counts as missing here, so a required key given as null fails the record.
bool required(Got got) { return got == Got::good; }
bool allowed(Got got) { return got != Got::bad; }

// A value of another kind than the one due: passed over, and bad.
Got passOver(JsonScan& scan)
{
    scan.skipValue();
    return Got::bad;
}

// A value that is null reads as absent; anything but `due` is bad. True when
// the caller is to read a value of kind `due`.
bool expect(JsonScan& scan, Kind due, Got& got)
{
    // Got is set only when the answer is false; on true the caller still has the value to read.
    // Null and values of the wrong kind are consumed here, so the caller can return at once and
    // the scan stands at what follows.
    const Kind kind = scan.peek();
    if (kind == due) return true;
    if (kind == Kind::null) {
        (void)scan.null();
        got = Got::none;
    } else if (kind != Kind::invalid) {
        got = passOver(scan);
    } else {
        // Text that is not a value at all is not skipped, only reported as bad.
        got = Got::bad;
    }
    return false;
}

// The string is copied out of the scan's view, so the record does not depend on the scan
// afterwards. On null or a bad value, out keeps what it held, which is harmless only where the
// caller looks at the returned Got.
Got text(JsonScan& scan, std::string& out)
{
    Got got = Got::bad;
    if (!expect(scan, Kind::string, got)) return got;
    std::string_view value;
    if (!scan.string(value)) return Got::bad;
    out.assign(value);
    return Got::good;
}

// Clearing out on anything but a good value matters for a key given twice. With "a" first and null
// second the answer is none, which an optional key allows, so the old "a" would otherwise stay in
// the record. The other optional readers clear for the same reason.
Got text(JsonScan& scan, std::optional<std::string>& out)
{
    std::string value;
    const Got got = text(scan, value);
    if (got == Got::good) {
        out = std::move(value);
    } else {
        out.reset();
    }
    return got;
}

Got flag(JsonScan& scan, bool& out)
{
    Got got = Got::bad;
    if (!expect(scan, Kind::boolean, got)) return got;
    return scan.boolean(out) ? Got::good : Got::bad;
}

Got flag(JsonScan& scan, std::optional<bool>& out)
{
    bool value = false;
    const Got got = flag(scan, value);
    if (got == Got::good) {
        out = value;
    } else {
        out.reset();
    }
    return got;
}

// Integers as Support::jsonInt64 and jsonUInt64 take them: a number with no
// fraction, in range (3.0 reads as 3).
std::optional<std::int64_t> wholeSigned(const JsonScan::Number& number)
{
    switch (number.type) {
    case JsonScan::Number::Type::integer: return number.integer;
    case JsonScan::Number::Type::unsigned_:
        // Above the signed maximum the cast below would not keep the value, so such a number is
        // refused and becomes bad, not missing.
        if (number.unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number.unsignedValue);
    case JsonScan::Number::Type::floating:
        // 3.5 truncates to 3 and is refused for having a fraction. NaN differs even from itself,
        // so it is refused here too; the range is left to the checked conversion.
        if (std::trunc(number.floating) != number.floating) return std::nullopt;
        return Support::Numbers::checkedInt64(number.floating);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> wholeUnsigned(const JsonScan::Number& number)
{
    switch (number.type) {
    case JsonScan::Number::Type::unsigned_: return number.unsignedValue;
    case JsonScan::Number::Type::integer:
        // Refused before the cast, which would turn -1 into the largest 64-bit value.
        if (number.integer < 0) return std::nullopt;
        return static_cast<std::uint64_t>(number.integer);
    case JsonScan::Number::Type::floating:
        if (std::trunc(number.floating) != number.floating) return std::nullopt;
        return Support::Numbers::checkedUInt64(number.floating);
    }
    return std::nullopt;
}

// Shared by the signed and unsigned readers, which differ only in the convert function. Null gives
// none, while a number that convert refuses, such as 3.5, gives bad, so a damaged figure is not
// taken for one that was left out. In both cases out ends up empty.
template <class T, class Convert>
Got integral(JsonScan& scan, std::optional<T>& out, Convert&& convert)
{
    out.reset();
    Got got = Got::bad;
    if (!expect(scan, Kind::number, got)) return got;
    JsonScan::Number number;
    if (!scan.number(number)) return Got::bad;
    out = convert(number);
    return out ? Got::good : Got::bad;
}

Got int64(JsonScan& scan, std::optional<std::int64_t>& out) { return integral(scan, out, &wholeSigned); }
Got uint64(JsonScan& scan, std::optional<std::uint64_t>& out) { return integral(scan, out, &wholeUnsigned); }

Got int64(JsonScan& scan, std::int64_t& out)
{
    std::optional<std::int64_t> value;
    const Got got = int64(scan, value);
    // Null and bad values both leave 0 here, so a caller must go by the returned Got to tell them
    // from a real 0.
    out = value.value_or(0);
    return got;
}

// Takes whole numbers as well as fractions, and makes no check of its own that the result is
// finite; forecast does that for its bounds.
Got real(JsonScan& scan, double& out)
{
    Got got = Got::bad;
    if (!expect(scan, Kind::number, got)) return got;
    JsonScan::Number number;
    if (!scan.number(number)) return Got::bad;
    out = number.asDouble();
    return Got::good;
}

Got date(JsonScan& scan, Support::Date& out)
{
    Got got = Got::bad;
    if (!expect(scan, Kind::string, got)) return got;
    std::string_view value;
    if (!scan.string(value)) return Got::bad;
    const auto parsed = Support::parseIsoDate(value);
    if (!parsed) return Got::bad;
    out = *parsed;
    return Got::good;
}

// A list read as a kept one is, of which no element is kept (see Unkept).
template <class T>
struct UnkeptList {
    // One item is reused for every element, so a list that is not kept takes no more memory as it
    // grows. Values left over from the element before do no harm, since the readers decide by
    // their own Got values.
    T item{};
};

// Lets list choose its branch at compile time. UnkeptList has no clear, push_back or value_type,
// so the branch that uses them must not be compiled for it, which an ordinary if would not
// prevent.
template <class T>
constexpr bool isUnkeptList = false;
template <class T>
constexpr bool isUnkeptList<UnkeptList<T>> = true;

// A list whose every element must read; a null element does not.
template <class List, class Decode>
Got list(JsonScan& scan, List& out, Decode&& decode)
{
    if constexpr (!isUnkeptList<List>) out.clear();
    Got got = Got::bad;
    if (!expect(scan, Kind::array, got)) return got;
    if (!scan.beginArray()) return Got::bad;
    // A bad element does not end the loop: the rest of the array must still be consumed before the
    // caller can read its next key. The list then holds the elements that did read, but the answer
    // is bad, so the record around it is refused.
    bool allRead = true;
    bool first = true;
    while (scan.element(first)) {
        if constexpr (isUnkeptList<List>) {
            if (decode(scan, out.item) != Got::good) allRead = false;
        } else {
            typename List::value_type item{};
            if (decode(scan, item) == Got::good) {
                out.push_back(std::move(item));
            } else {
                allRead = false;
            }
        }
    }
    return allRead && !scan.failed() ? Got::good : Got::bad;
}

// Reads into a list of its own and hands it over only when every element was good. An empty array
// gives an empty list, while null gives no list, so the two stay distinct.
template <class T, class Decode>
Got list(JsonScan& scan, std::optional<std::vector<T>>& out, Decode&& decode)
{
    std::vector<T> items;
    const Got got = list(scan, items, decode);
    if (got == Got::good) {
        out = std::move(items);
    } else {
        out.reset();
    }
    return got;
}

// An object decoded by `members`, which is handed each key in turn and
// answers whether the object as a whole read.
template <class Members, class Check>
Got object(JsonScan& scan, Members&& members, Check&& check)
{
    // The members callback must take exactly one value off the scan for every key, known or not.
    // Keys may come in any order, as nothing is judged until the object ends.
    Got got = Got::bad;
    if (!expect(scan, Kind::object, got)) return got;
    if (!scan.beginObject()) return Got::bad;
    bool first = true;
    std::string_view key;
    while (scan.member(first, key)) members(key);
    // The check runs last and only when the scan has not failed. Several checks also write decoded
    // values into the record, so those fields are filled only after the required keys have been
    // found.
    return !scan.failed() && check() ? Got::good : Got::bad;
}

template <class T, class Decode>
Got record(JsonScan& scan, std::optional<T>& out, Decode&& decode)
{
    // Decoding starts from a fresh value, so nothing half read reaches out, and a key given twice
    // does not mix fields from both of its objects.
    T value{};
    const Got got = decode(scan, value);
    if (got == Got::good) {
        out = std::move(value);
    } else {
        out.reset();
    }
    return got;
}

// A value read and checked as the value due, and not kept: for the parts of
// a drive a listing leaves out, read as strictly as when they are kept.
struct Unkept {};

// Still goes through the string reader, so a malformed string is bad just as when it is kept; only
// the copy is saved.
Got text(JsonScan& scan, Unkept&)
{
    Got got = Got::bad;
    if (!expect(scan, Kind::string, got)) return got;
    std::string_view value;
    return scan.string(value) ? Got::good : Got::bad;
}

Got int64(JsonScan& scan, Unkept&)
{
    std::optional<std::int64_t> value;
    return int64(scan, value);
}

struct UnkeptField {
    Unkept label, value, note, key;
};

// The status is a real field because indicator assigns it after decoding; the other members choose
// the overloads that check a value and drop it. The names must match those of the kept type, as
// one template serves both.
struct UnkeptIndicator {
    Unkept label, value, health, note, key;
    DriveKit::IndicatorStatus status{};
};

struct UnkeptInsight {
    UnkeptList<UnkeptField> general;
    UnkeptList<UnkeptIndicator> indicators;
    Unkept warningTempMinutes, criticalTempMinutes;
};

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

Got forecast(JsonScan& scan, DriveKit::LifeForecast& out)
{
    Got low = Got::none, high = Got::none, confidence = Got::none, usesPrior = Got::none;
    // The confidence arrives as a word, and is held here until the object has ended and can be
    // decoded. A word that is not known makes the whole forecast bad.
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
            // A bound that is not finite refuses the forecast.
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
    // These hold one answer per key, which is why the callback calls its parameter name: key is
    // already the answer for the row's own "key" value. That one may be missing or null, but not
    // of another type.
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

// The set's BSD name may be missing; the other five keys must be there, or the record reader
// leaves the drive's RAID part empty and the drive itself fails.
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
            return required(setName) && required(level) && required(status) && required(memberStatus) &&
                   required(memberCount) && allowed(setBSDName);
        });
}

// A volume may lack its file system or its space. Space that is present but lacks either of its
// two numbers is bad, not missing, and so refuses the volume.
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
            // The number is an index into allIndicatorStatuses, so it must lie between 0 and the
            // size less one before it is used. Reordering that list would change what stored
            // numbers mean.
            if (statusNumber < 0 || statusNumber >= static_cast<std::int64_t>(DriveKit::allIndicatorStatuses.size())) {
                return false;
            }
            out.status = DriveKit::allIndicatorStatuses[static_cast<std::size_t>(statusNumber)];
            return true;
        });
}

// Generic lambdas, because the bare name of a function template cannot be passed where the
// parameter's type is deduced. The same reader then serves kept and unkept rows, with the type
// settled by the list that calls it.
const auto fieldReader = [](JsonScan& scan, auto& out) { return field(scan, out); };
const auto indicatorReader = [](JsonScan& scan, auto& out) { return indicator(scan, out); };

// DriveInsight, or UnkeptInsight.
template <class Insight>
Got insight(JsonScan& scan, Insight& out)
{
    // The two lists must be present, though they may be empty; the minutes may be missing.
    Got general = Got::none, indicators = Got::none, warning = Got::none, critical = Got::none;
    return object(
        scan,
        [&](std::string_view key) {
            if (key == "general") general = list(scan, out.general, fieldReader);
            else if (key == "indicators") indicators = list(scan, out.indicators, indicatorReader);
            else if (key == "warningTempMinutes") warning = int64(scan, out.warningTempMinutes);
            else if (key == "criticalTempMinutes") critical = int64(scan, out.criticalTempMinutes);
            else scan.skipValue();
        },
        [&] { return required(general) && required(indicators) && allowed(warning) && allowed(critical); });
}

Got selfTest(JsonScan& scan, DriveKit::SelfTest::Entry& out)
{
    Got kind = Got::none, outcome = Got::none, hours = Got::none, lba = Got::none;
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
            // The kind is stored in one byte, and 256 would become 0 in the cast below, so
            // anything outside 0 to 255 is refused.
            if (kindNumber < 0 || kindNumber > 0xFF) return false;
            const auto decodedOutcome = DriveKit::SelfTest::outcomeFromRawValue(outcomeNumber);
            if (!decodedOutcome) return false;
            // Stored in 32 bits: 4294967295 still fits, while 4294967296 would turn into 0. A
            // missing address is allowed and leaves the field as it was, which is the default,
            // since list starts every entry afresh.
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
            // A missing tier and a tier that is not known are kept apart. The first leaves the
            // finding without one, as some history rules do, and the second makes the finding bad.
            if (tierText) {
                out.tier = tierFromRawValue(*tierText);
                if (!out.tier) return false;
            }
            return true;
        });
}

// Every key may be missing, so an empty object reads as a transfer mode with nothing in it, where
// null gives no transfer mode at all.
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
            return allowed(current) && allowed(supported) && allowed(sataCurrent) && allowed(sataSupported) &&
                   allowed(appleSilicon);
        });
}

// A null passes through as missing. A drive summary does not list this key as optional, so there
// both a null and an unknown word refuse the drive.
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
// These values index keyNames and the array of answers, so the two lists must stay in the same
// order, with keyCount last. Names such as forecastKey and raidKey avoid a clash with the reader
// functions forecast and raid, which readKey also uses.
enum Key : std::size_t {
    bsdName, capacityBytes, ceilingMBps, dataErrors, dataWrittenBytes, disksOnTop, findings, flaggedSignals, forecastKey, hasVolumes, healthLog, history, hostsBootVolume, id, insightKey, isInternal, isRAIDMember, kind, lifeLeft, lifeUsed, line, link, linkNote, liveUSBHealth, model, modelHidden, mountPoint, name, ownScore, powerOnHours, raidKey, readOnly, readSource, score, selfTests, smartStatusKey, space, spare, systemDisk, temperatureC, tier, title, transferModeKey, usbKey, usbNVMeBridge, usbProductName, usbSignature, volumeName, volumes,
    keyCount
};
} // namespace summaryKey
using summaryKey::Key;
using summaryKey::keyCount;

// A name's position is its Key: "bsdName" is 0 and "capacityBytes" is 1. Adding a key means adding
// it at the same place here and in the enum, and giving it a case in readKey.
constexpr std::array<std::string_view, keyCount> keyNames{
    "bsdName", "capacityBytes", "ceilingMBps", "dataErrors", "dataWrittenBytes", "disksOnTop", "findings", "flaggedSignals", "forecast", "hasVolumes", "healthLog", "history", "hostsBootVolume", "id", "insight", "isInternal", "isRAIDMember", "kind", "lifeLeft", "lifeUsed", "line", "link", "linkNote", "liveUSBHealth", "model", "modelHidden", "mountPoint", "name", "ownScore", "powerOnHours", "raid", "readOnly", "readSource", "score", "selfTests", "smartStatus", "space", "spare", "systemDisk", "temperatureC", "tier", "title", "transferMode", "usbKey", "usbNVMeBridge", "usbProductName", "usbSignature", "volumeName", "volumes"};

// The keys a summary may leave out (or give as null).
constexpr std::array<Key, 28> optionalKeys = [] {
    using namespace summaryKey;
    // The size must equal the number of names listed. Unfilled places would be 0, which is
    // bsdName, and would quietly make that key optional.
    return std::array<Key, 28>{
    score,        lifeLeft,       lifeUsed,      spare,    dataErrors,     forecastKey, temperatureC,
    powerOnHours, dataWrittenBytes, link,        linkNote, ceilingMBps,    mountPoint,  volumeName,
    raidKey,      space,          usbKey,        usbSignature, usbProductName, isInternal, systemDisk,
    readOnly,     flaggedSignals, history,       ownScore, transferModeKey, hasVolumes, usbNVMeBridge};
}();

Key keyOf(std::string_view name, std::size_t& hint)
{
    // The file writes keys in one order; looking from the last one found on
    // makes the usual search a single comparison.
    for (std::size_t step = 0; step < keyCount; ++step) {
        // The remainder wraps the search round to the start, also when the hint stands just past
        // the last key. After "capacityBytes" the hint is 2; if the file leaves out "ceilingMBps",
        // then "dataErrors" is found on the second comparison, at index 3. An unknown name costs a
        // full round and leaves the hint alone.
        const std::size_t index = (hint + step) % keyCount;
        if (keyNames[index] == name) {
            hint = index + 1;
            return static_cast<Key>(index);
        }
    }
    return keyCount;
}

// Reads one value into the field its key belongs to. Kind and tier go to the caller's strings,
// because they are decoded only once the whole summary has been read.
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
        // Without Keep::whole the rows are checked and dropped, so the same text is accepted or
        // refused either way, and out.healthLog is not touched.
        if (keep == Keep::whole) return list(scan, out.healthLog, fieldReader);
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
            // Starts from an empty insight, so that a second "insight" key replaces the first one
            // whole.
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
        // The field is a plain bool, so null is stored as false. Going through an optional also
        // undoes a true from an earlier copy of the key.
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
    case keyCount: break;
    }
    scan.skipValue();
    return Got::none;
}

Got driveSummary(JsonScan& scan, DriveSummary& out, Keep keep)
{
    // Zero-initialised, which is Got::none, so a key that never turns up counts as missing without
    // further work.
    std::array<Got, keyCount> got{};
    std::string kindText, tierText;
    std::size_t hint = 0;
    return object(
        scan,
        [&](std::string_view keyName) {
            const Key key = keyOf(keyName, hint);
            if (key == keyCount) {
                scan.skipValue();
                return;
            }
            // A repeated key overwrites its earlier answer, so a bad value followed by a good one
            // is accepted, and the reverse is refused.
            got[key] = readKey(scan, key, out, kindText, tierText, keep);
        },
        [&] {
            std::array<bool, keyCount> optional{};
            for (const Key key : optionalKeys) optional[key] = true;
            for (std::size_t key = 0; key < keyCount; ++key) {
                // An optional key fails only when its value was bad; any other key fails when it
                // is missing or null as well. Key names that are not known play no part.
                if (optional[key] ? !allowed(got[key]) : !required(got[key])) return false;
            }
            // Decoded after the loop above, when both words are known to have been read. A kind or
            // tier that this program does not know refuses the whole drive.
            const auto decodedKind = DriveKit::driveKindFromRawValue(kindText);
            if (!decodedKind) return false;
            out.kind = *decodedKind;
            const auto decodedTier = tierFromRawValue(tierText);
            if (!decodedTier) return false;
            out.tier = *decodedTier;
            return true;
        });
}

// The "version" key as Support::JsonFile::isNewerVersion reads it: a number
// above the version this program writes.
struct Version {
    bool newer = false;

    void read(JsonScan& scan, std::int64_t supported)
    {
        // Reset first, so the last of several "version" keys decides. A value that is not a number
        // is skipped and counts as not newer, as does a file without the key.
        newer = false;
        if (scan.peek() != Kind::number) {
            scan.skipValue();
            return;
        }
        JsonScan::Number number;
        if (!scan.number(number)) return;
        switch (number.type) {
        case JsonScan::Number::Type::unsigned_:
            newer = number.unsignedValue > static_cast<std::uint64_t>(supported);
            break;
        case JsonScan::Number::Type::integer: newer = number.integer > supported; break;
        // Fractions count: with 1 supported, 1.5 is newer. Whole numbers are compared in their own
        // type, so large ones lose no precision.
        case JsonScan::Number::Type::floating: newer = number.floating > static_cast<double>(supported); break;
        }
    }
};

Got knownEntry(JsonScan& scan, KnownDrives::Entry& out, Keep keep)
{
    Got lastSeen = Got::none, drive = Got::none;
    return object(
        scan,
        [&](std::string_view key) {
            if (key == "lastSeen") {
                lastSeen = date(scan, out.lastSeen);
            } else if (key == "drive") {
                // A repeated "drive" key must not build on what the earlier one left behind, so
                // the summary starts afresh.
                out.drive = DriveSummary{};
                drive = driveSummary(scan, out.drive, keep);
            } else {
                scan.skipValue();
            }
        },
        [&] { return required(lastSeen) && required(drive); });
}

} // namespace scanning

// Fewer bytes than any drive summary the application writes takes (its
// required keys alone take more), and a bound on the room made ahead.
constexpr std::size_t minimalSummaryBytes = 400;
// The divisor and this cap bound the room together: 40,000 bytes of text make room for 100 drives,
// and from 1,638,400 bytes on it stays at 4096. Longer lists still read; they only have to grow.
constexpr std::size_t maxReservedDrives = 4096;

// Gives a state only when the text is one complete object with a good date and a good drive list.
// Any other outcome is an empty result, without saying which part failed.
std::optional<SharedState> sharedState(std::string_view text, Keep keep)
{
    using namespace scanning;
    JsonScan scan(text);
    if (scan.peek() != Kind::object) return std::nullopt;
    SharedState state;
    Version version;
    Got gotDate = Got::none, gotDrives = Got::none;
    (void)scan.beginObject();
    bool first = true;
    std::string_view key;
    while (scan.member(first, key)) {
        if (key == "version") {
            version.read(scan, SharedState::formatVersion);
        } else if (key == "date") {
            gotDate = date(scan, state.date);
        } else if (key == "drives") {
            // Room for as many drives as the text could hold, so the list is
            // not moved as it grows: a summary is a large record, and room
            // that is never filled costs no memory until it is used.
            state.drives.reserve(std::min<std::size_t>(text.size() / minimalSummaryBytes, maxReservedDrives));
            gotDrives = list(scan, state.drives,
                             [keep](JsonScan& s, DriveSummary& drive) { return driveSummary(s, drive, keep); });
        } else {
            scan.skipValue();
        }
    }
    // The version is judged here because its key may come after the drives, as it does in byte
    // order. By then the drives have been read, and the state is thrown away if the file is newer.
    if (!scan.finish() || version.newer || !required(gotDate) || !required(gotDrives)) return std::nullopt;
    return state;
}

// Entries named in leaveOut are skipped without being decoded, so they cost little and cannot
// fail. An empty map means that the file read but held no usable entry, while an empty optional
// means that the file itself did not read.
std::optional<std::map<std::string, KnownDrives::Entry>> knownDrives(std::string_view text, Keep keep,
                                                                     std::span<const std::string> leaveOut)
{
    using namespace scanning;
    JsonScan scan(text);
    if (scan.peek() != Kind::object) return std::nullopt;
    std::map<std::string, KnownDrives::Entry> entries;
    Version version;
    Got gotEntries = Got::none;
    (void)scan.beginObject();
    bool first = true;
    std::string_view key;
    while (scan.member(first, key)) {
        if (key == "version") {
            version.read(scan, KnownDrives::formatVersion);
        } else if (key == "entries") {
            // A repeated "entries" key replaces the earlier one, even when the later value is not
            // an object. In that case expect has already consumed the value and set the answer, so
            // the loop just goes on.
            entries.clear();
            gotEntries = Got::bad;
            if (!expect(scan, Kind::object, gotEntries)) continue;
            (void)scan.beginObject();
            bool firstEntry = true;
            std::string_view entryKey;
            while (scan.member(firstEntry, entryKey)) {
                if (std::find(leaveOut.begin(), leaveOut.end(), entryKey) != leaveOut.end()) {
                    scan.skipValue();
                    continue;
                }
                // The name is copied before the entry is read, as the scan moves on while reading
                // it and the name is needed afterwards.
                std::string name(entryKey);
                KnownDrives::Entry entry;
                // Of an entry given twice the last counts, whether it reads or not.
                if (knownEntry(scan, entry, keep) == Got::good) {
                    entries.insert_or_assign(std::move(name), std::move(entry));
                } else {
                    // Drops an earlier entry of the same name, so an unreadable later copy does
                    // not leave the old drive standing. Without an earlier one this does nothing.
                    entries.erase(name);
                }
            }
            // Good even if some entries were dropped: only the surrounding object had to read.
            // Broken text inside it is left to the finish call below.
            gotEntries = Got::good;
        } else {
            scan.skipValue();
        }
    }
    if (!scan.finish() || version.newer || !required(gotEntries)) return std::nullopt;
    return entries;
}

} // namespace Pelloran::SharedFileScan
