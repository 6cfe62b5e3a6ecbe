/*
 * Turns the JSON of one simulated enclosure into a checked Description, or into a text naming the
 * first problem found. fromJson pulls the keys through a JsonReader and asks once whether they had
 * the right types, then checks ranges before narrowing and fills in defaults. Failure statuses,
 * byte values and scripted faults go through the helpers in the unnamed namespace, which report a
 * bad value to their caller instead of throwing. The result is built in a local and handed out
 * only at the very end, so a caller never sees a half-filled Description. No state is kept between
 * calls.
 */
#include "Platform/usbhost/SimulatedUSBTarget.h"

#include "Platform/smart/HexPage.h"
#include "Platform/smart/SimulatedSMARTClients.h"
#include "Support/JsonReader.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>

// Reading one "usbHost.devices" entry of a machine file (fixtures/machines/README.md).
namespace Platform {

namespace {

using Fault = SimulatedUSBTarget::Fault;

// The USB names are tried first; any other value, including an unknown string, is left to the
// parser shared with the simulated SMART clients. An empty result means the value is not a failure
// status, and callers turn that into an error.
std::optional<IOReturn> usbStatusFromJson(const nlohmann::json& value)
{
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "stall") return USBReturnCode::pipeStalled;
        if (text == "notPermitted") return IOReturnCode::notPermitted;
        if (text == "exclusiveAccess") return IOReturnCode::exclusiveAccess;
        if (text == "aborted") return IOReturnCode::aborted;
        if (text == "noMemory") return IOReturnCode::noMemory;
    }
    const auto status = SimulatedSMARTClients::failureFromJson(value);
    // Success is refused along with unreadable values: these fields say how a call fails, so a
    // stored success would make a scripted failure that does not fail.
    if (!status || *status == IOReturnCode::success) return std::nullopt;
    return status;
}

// A byte written as a JSON integer or as "0x…" hexadecimal text.
std::optional<std::uint8_t> byteFromJson(const nlohmann::json& value)
{
    // Kept at 64 bits so that a value too big for a byte is still seen as such at the end: "0x1FF"
    // parses to 511 and is refused, where a narrow cast would give 255.
    std::uint64_t number = 0;
    if (value.is_number_integer()) {
        const auto parsed = Support::jsonUInt64(value);
        if (!parsed) return std::nullopt;
        number = *parsed;
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
        // The prefix is skipped by hand because from_chars does not accept one in base 16. "0x1A"
        // is read from "1A" as 26, while "26" without a prefix is decimal and gives the same byte.
        const char* begin = text.data() + (hex ? 2 : 0);
        const char* end = text.data() + text.size();
        const auto result = std::from_chars(begin, end, number, hex ? 16 : 10);
        // The whole text must be consumed. A bare "0x" leaves nothing to parse, "12 " stops before
        // the end, "-1" fails because the target is unsigned, and a number beyond 64 bits sets an
        // error code.
        if (begin == end || result.ec != std::errc{} || result.ptr != end) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (number > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(number);
}

std::optional<Fault::Kind> faultKindNamed(std::string_view name)
{
    // The transparent std::less<> lets find take the string_view directly, without building a
    // std::string for the lookup. A new Fault::Kind must be added here before a machine file can
    // name it.
    static const std::map<std::string, Fault::Kind, std::less<>> kinds{
        {"commandStall", Fault::Kind::commandStall},     {"commandTimeout", Fault::Kind::commandTimeout},
        {"dataStall", Fault::Kind::dataStall},           {"dataTimeout", Fault::Kind::dataTimeout},
        {"shortData", Fault::Kind::shortData},           {"statusStall", Fault::Kind::statusStall},
        {"statusTimeout", Fault::Kind::statusTimeout},   {"lateStatus", Fault::Kind::lateStatus},
        {"phaseError", Fault::Kind::phaseError},         {"staleStatus", Fault::Kind::staleStatus},
        {"wrongTag", Fault::Kind::wrongTag},             {"badSignature", Fault::Kind::badSignature},
        {"shortStatus", Fault::Kind::shortStatus},       {"checkCondition", Fault::Kind::checkCondition},
        {"responseIU", Fault::Kind::responseIU},         {"vanish", Fault::Kind::vanish},
    };
    const auto found = kinds.find(name);
    if (found == kinds.end()) return std::nullopt;
    return found->second;
}

// Error texts are written to follow a position, as the caller puts "faults[i]" in front: a zero
// command in the third entry reads "faults[2] command counts from 1".
Support::Result<Fault, std::string> faultFromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return Support::failure(std::string("is not an object"));
    Support::JsonReader reader(json);
    const auto name = reader.string("fault");
    const auto command = reader.optionalUInt64("command");
    const auto times = reader.optionalUInt64("times");
    const auto bytes = reader.optionalUInt64("bytes");
    const auto afterMs = reader.optionalNumber("afterMs");
    const auto abortReturns = reader.optionalBoolean("abortReturns");
    const auto phase = reader.optionalString("phase");
    const auto* operation = reader.optionalValue("operation");
    const auto* status = reader.optionalValue("status");
    // Wrong types from all the reads above surface here, so no value may be used before this
    // check.
    if (!reader.ok()) return Support::failure(reader.error());

    Fault fault;
    const auto kind = faultKindNamed(name);
    if (!kind) return Support::failure(fmt::format("\"{}\" is not a fault", name));
    fault.kind = *kind;
    // Commands are numbered from 1, so a fault set for command 0 could never hit. Leaving out both
    // command and operation is accepted here and leaves both fields empty.
    if (command && *command == 0) return Support::failure(std::string("command counts from 1"));
    fault.command = command;
    if (operation) {
        fault.operation = byteFromJson(*operation);
        if (!fault.operation) return Support::failure(std::string("operation must be a byte"));
    }
    // Left out, times becomes 0, meaning every matching command. This differs from the struct's
    // own default of 1, which applies only to a Fault built in code.
    fault.times = times.value_or(0);
    if (bytes) {
        // The limit is 16 MiB, 16777216 bytes inclusive, which also keeps the cast to size_t
        // lossless.
        if (*bytes > 16u * 1024u * 1024u) return Support::failure(std::string("bytes is out of range"));
        fault.bytes = static_cast<std::size_t>(*bytes);
    }
    if (status) {
        fault.status = byteFromJson(*status);
        if (!fault.status) return Support::failure(std::string("status must be a byte"));
    }
    if (afterMs) {
        // At most an hour, in milliseconds. The condition is a negated range test so that a NaN,
        // which fails every comparison, is refused as well.
        if (!(*afterMs >= 0 && *afterMs <= 3.6e6)) return Support::failure(std::string("afterMs is out of range"));
        fault.afterMilliseconds = *afterMs;
    }
    fault.abortReturns = abortReturns.value_or(true);
    // Without a phase the struct's default, the data phase, stays in place.
    if (phase) {
        if (*phase == "command") fault.phase = Fault::Phase::command;
        else if (*phase == "data") fault.phase = Fault::Phase::data;
        else if (*phase == "status") fault.phase = Fault::Phase::status;
        else return Support::failure(std::string("phase must be \"command\", \"data\" or \"status\""));
    }
    return fault;
}

} // namespace

Support::Result<SimulatedUSBTarget::Description, std::string>
SimulatedUSBTarget::Description::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return Support::failure(std::string("is not an object"));
    Support::JsonReader reader(json);
    const auto locationID = reader.int64("locationID");
    const auto vendorID = reader.optionalInt64("idVendor");
    const auto productID = reader.optionalInt64("idProduct");
    const auto interfaceNumber = reader.optionalInt64("interfaceNumber");
    const auto currentSetting = reader.optionalInt64("currentSetting");
    const auto speed = reader.optionalString("speed");
    const auto descriptorText = reader.optionalString("configurationDescriptor");
    const auto reportsConfiguration = reader.optionalBoolean("reportsConfiguration");
    const auto configured = reader.optionalBoolean("configured");
    const auto appearsAfter = reader.optionalInt64("interfaceAppearsAfterPolls");
    const auto nubs = reader.optionalInt64("massStorageNubs");
    const auto kernelDriver = reader.optionalString("kernelDriver");
    const auto* settings = reader.optionalValue("settings");
    const auto* openFailures = reader.optionalValue("interfaceOpenFailures");
    const auto* drive = reader.optionalValue("drive");
    const auto* faults = reader.optionalValue("faults");
    const auto* maxLUN = reader.optionalValue("maxLUN");
    if (!reader.ok()) return Support::failure(reader.error());

    Description description;
    if (locationID <= 0) return Support::failure(std::string("locationID must be positive"));
    description.locationID = locationID;
    // Both checks answer false for a missing value, so callers test for presence first; otherwise
    // an omitted optional key would be reported as out of range. They must run before the casts
    // below, since 65536 cast to 16 bits would silently become 0.
    const auto sixteenBits = [](std::optional<std::int64_t> value) { return value && *value >= 0 && *value <= 0xFFFF; };
    const auto eightBits = [](std::optional<std::int64_t> value) { return value && *value >= 0 && *value <= 0xFF; };
    if ((vendorID && !sixteenBits(vendorID)) || (productID && !sixteenBits(productID))) {
        return Support::failure(std::string("idVendor and idProduct are 16-bit numbers"));
    }
    description.vendorID = static_cast<std::uint16_t>(vendorID.value_or(0));
    description.productID = static_cast<std::uint16_t>(productID.value_or(0));
    if ((interfaceNumber && !eightBits(interfaceNumber)) || (currentSetting && !eightBits(currentSetting))) {
        return Support::failure(std::string("interfaceNumber and currentSetting are 8-bit numbers"));
    }
    description.interfaceNumber = static_cast<std::uint8_t>(interfaceNumber.value_or(0));
    description.currentSetting = static_cast<std::uint8_t>(currentSetting.value_or(0));
    if (speed && *speed != "super" && *speed != "high") return Support::failure(std::string("speed must be \"super\" or \"high\""));
    // A missing speed means SuperSpeed, the only speed at which the target has streams.
    description.superSpeed = !speed || *speed == "super";

    // The position in the list is the alternate setting number: ["bulkOnly", "uas"] makes setting
    // 0 Bulk-Only and setting 1 UAS. Comparing a JSON value with a string is simply false for
    // other types, so a number in the list ends in the error branch.
    if (settings) {
        if (!settings->is_array() || settings->empty() || settings->size() > 8) {
            return Support::failure(std::string("settings must be a list of 1 to 8 settings"));
        }
        for (const auto& setting : *settings) {
            if (setting == "bulkOnly") description.settings.push_back(Setting::bulkOnly);
            else if (setting == "uas") description.settings.push_back(Setting::uas);
            else return Support::failure(std::string("a setting is \"bulkOnly\" or \"uas\""));
        }
    } else if (!descriptorText) {
        description.settings = {Setting::bulkOnly};
    }
    // Raw descriptor bytes can stand beside settings. Given alone they leave the settings list
    // empty, as the Bulk-Only default applies only when both keys are missing.
    if (descriptorText) {
        auto bytes = HexPage::parse(*descriptorText);
        if (!bytes.ok()) return Support::failure("configurationDescriptor: " + bytes.error());
        description.configurationDescriptor = std::move(bytes).value();
    }
    description.reportsConfiguration = reportsConfiguration.value_or(true);
    description.configured = configured.value_or(true);
    if (appearsAfter && (*appearsAfter < 0 || *appearsAfter > 1000)) {
        return Support::failure(std::string("interfaceAppearsAfterPolls is out of range"));
    }
    description.interfaceAppearsAfterPolls = static_cast<int>(appearsAfter.value_or(0));
    if (nubs && (*nubs < 1 || *nubs > 8)) return Support::failure(std::string("massStorageNubs must be 1 to 8"));
    description.massStorageNubs = static_cast<int>(nubs.value_or(1));
    // The bounds test comes first because currentSetting has only been checked to fit a byte, and
    // the list may be empty. An index past the end counts as not UAS.
    const bool startsInUAS = description.currentSetting < description.settings.size() &&
                             description.settings[description.currentSetting] == Setting::uas;
    // The default driver follows the setting in use at the start. An explicit "" is kept as it is
    // and means that no driver is bound.
    description.kernelDriver = kernelDriver.value_or(startsInUAS ? "uas" : "usb-storage");

    // Returns the problem's text, or nothing when all is well. A missing key and a JSON null both
    // leave the field empty, so that operation is not scripted to fail.
    const auto readStatus = [&](const char* key, std::optional<IOReturn>& into) -> std::optional<std::string> {
        const auto found = json.find(key);
        if (found == json.end() || found->is_null()) return std::nullopt;
        into = usbStatusFromJson(*found);
        if (!into) return std::string(key) + " is not a failure status";
        return std::nullopt;
    };
    // Each pair joins a key to the address of its field, so although the pairs are copied,
    // readStatus writes straight into description.
    for (const auto& [key, into] :
         {std::pair{"seizeFailure", &description.seizeFailure}, std::pair{"streamsFailure", &description.streamsFailure},
          std::pair{"transferMemoryFailure", &description.transferMemoryFailure},
          std::pair{"resetFailure", &description.resetFailure}, std::pair{"portResetFailure", &description.portResetFailure},
          std::pair{"maxLUNFailure", &description.maxLUNFailure}}) {
        if (auto problem = readStatus(key, *into)) return Support::failure(*problem);
    }
    if (openFailures) {
        if (!openFailures->is_array() || openFailures->size() > 64) {
            return Support::failure(std::string("interfaceOpenFailures must be a list of at most 64 statuses"));
        }
        // Order matters: the statuses are used up one per plain open, so two entries make the
        // first two fail.
        for (const auto& value : *openFailures) {
            const auto status = usbStatusFromJson(value);
            if (!status) return Support::failure(std::string("interfaceOpenFailures holds a value that is not a failure status"));
            description.interfaceOpenFailures.push_back(*status);
        }
    }
    for (const auto& [key, into] : {std::pair{"selectFailures", &description.selectFailures},
                                    std::pair{"pipeFailures", &description.pipeFailures}}) {
        const auto found = json.find(key);
        if (found == json.end() || found->is_null()) continue;
        if (!found->is_object()) return Support::failure(std::string(key) + " must be an object");
        for (const auto& [name, value] : found->items()) {
            // JSON object keys are always text, so the key is wrapped as a JSON string to reuse
            // the byte parser. A key without a prefix is decimal: endpoint 0x81 is written "0x81"
            // or "129", whereas "81" means 0x51. Two spellings of one number share an entry, and
            // the one visited last wins.
            const auto number = byteFromJson(nlohmann::json(name));
            const auto status = usbStatusFromJson(value);
            if (!number || !status) return Support::failure(fmt::format("{}.{} does not fit", key, name));
            (*into)[*number] = *status;
        }
    }
    // Three cases: a missing key keeps the default of 0, "none" empties the field so that Get Max
    // LUN answers no byte, and a number is stored. The limit of 15 matches the four-bit LUN field
    // of a Bulk-Only command wrapper.
    if (maxLUN) {
        if (*maxLUN == "none") {
            description.maxLUN.reset();
        } else {
            const auto value = byteFromJson(*maxLUN);
            if (!value || *value > 15) return Support::failure(std::string("maxLUN must be 0 to 15 or \"none\""));
            description.maxLUN = *value;
        }
    }

    if (drive) {
        if (!drive->is_object()) return Support::failure(std::string("drive must be an object"));
        Support::JsonReader driveReader(*drive, "drive");
        const auto vendor = driveReader.optionalString("vendor");
        const auto product = driveReader.optionalString("product");
        const auto smart = driveReader.optionalString("smart");
        const auto disk = driveReader.optionalString("disk");
        const auto* passThrough = driveReader.optionalValue("passThrough");
        if (!driveReader.ok()) return Support::failure(driveReader.error());
        // Vendor and product replace the identity's own defaults only when given, so a machine
        // file may set just one of them.
        if (vendor) description.identity.vendor = *vendor;
        if (product) description.identity.product = *product;
        description.smartDisk = smart.value_or("");
        description.disk = disk.value_or("");
        if (passThrough) {
            if (!passThrough->is_array()) return Support::failure(std::string("drive.passThrough must be a list"));
            // A given list replaces the defaults entirely, so both flags are cleared before it is
            // read: [12] leaves only the 12-byte form, and an empty list gives a bridge that takes
            // neither.
            description.identity.takesPassThrough16 = false;
            description.identity.takesPassThrough12 = false;
            for (const auto& size : *passThrough) {
                if (size == 16) description.identity.takesPassThrough16 = true;
                else if (size == 12) description.identity.takesPassThrough12 = true;
                else return Support::failure(std::string("drive.passThrough holds 16 and 12 only"));
            }
        }
    }
    if (faults) {
        if (!faults->is_array()) return Support::failure(std::string("faults must be a list"));
        // Faults keep their order in the file, and the index is carried along so that an error can
        // point at the faulty entry.
        for (std::size_t i = 0; i < faults->size(); ++i) {
            auto fault = faultFromJson((*faults)[i]);
            if (!fault.ok()) return Support::failure(fmt::format("faults[{}] {}", i, fault.error()));
            description.faults.push_back(std::move(fault).value());
        }
    }
    return description;
}

} // namespace Platform
