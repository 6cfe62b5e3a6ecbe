/*
 * Works out a drive's pass/fail verdict and converts it to and from its stored and displayed
 * forms. The verdict comes from one of three sources: an NVMe warning byte, a parsed ATA attribute
 * list, or a command sent to the drive. The raw names serve as the JSON form, so changing one
 * makes documents already stored unreadable.
 */
#include "DriveKit/smart/SMARTStatus.h"

#include "DriveKit/commands/DriveCommands.h"
#include "DriveKit/health/HealthRules.h"
#include "DriveKit/text/DriveKitText.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace DriveKit {

std::string_view smartStatusRawValue(SMARTStatus status)
{
    switch (status) {
    case SMARTStatus::verified: return "verified";
    case SMARTStatus::failing: return "failing";
    case SMARTStatus::notSupported: return "notSupported";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "notSupported";
}

// Searches by way of smartStatusRawValue, so the names are spelled in one place. A new status must
// be added to this list too, or its stored name will not be read back.
std::optional<SMARTStatus> smartStatusFromRawValue(std::string_view rawValue)
{
    for (const auto status : {SMARTStatus::verified, SMARTStatus::failing, SMARTStatus::notSupported}) {
        if (smartStatusRawValue(status) == rawValue) return status;
    }
    return std::nullopt;
}

std::string smartStatusLabel(SMARTStatus status)
{
    switch (status) {
    case SMARTStatus::verified: return text("Verified");
    case SMARTStatus::failing: return text("Failing");
    case SMARTStatus::notSupported: return text("Not supported");
    }
    return text("Not supported");
}

SMARTStatus smartStatusFromCriticalWarning(std::uint8_t criticalWarning)
{
    return HealthRules::criticalWarning(criticalWarning) > Verdict::watch ? SMARTStatus::failing : SMARTStatus::verified;
}

SMARTStatus smartStatusFromAttributes(const std::vector<ATAAttribute>& attributes)
{
    // The same range as in isFailingNow: a threshold of 0, 254 or 255 can never be crossed, so a
    // list with only such thresholds proves nothing and must not read as verified.
    const bool judged = std::any_of(attributes.begin(), attributes.end(), [](const ATAAttribute& attribute) {
        return attribute.threshold >= 1 && attribute.threshold <= 253;
    });
    if (!judged) return SMARTStatus::notSupported;
    // Both conditions must hold for one attribute: value 9 against threshold 10 fails the drive if
    // flag bit 0 is set, but leaves it verified if that bit is clear.
    const bool exceeded = std::any_of(attributes.begin(), attributes.end(), [](const ATAAttribute& attribute) {
        return attribute.isPrefailure() && attribute.isFailingNow();
    });
    return exceeded ? SMARTStatus::failing : SMARTStatus::verified;
}

// Folds every failure of askATASMARTStatus into `notSupported`; call that function directly when
// the reason matters.
SMARTStatus smartStatusOfATADrive(const Platform::SMARTClients& clients, std::string_view bsdName)
{
    const auto status = askATASMARTStatus(clients, bsdName);
    return status.ok() ? status.value() : SMARTStatus::notSupported;
}

Support::Result<SMARTStatus, Platform::IOReturn> askATASMARTStatus(const Platform::SMARTClients& clients,
                                                                   std::string_view bsdName)
{
    const auto node = clients.findNode(bsdName, Platform::SMARTProtocol::ata);
    if (!node) return Support::failure(Platform::IOReturnCode::noDevice);
    bool thresholdExceeded = false;
    const auto code = pelr_ata_smart_status(*node, thresholdExceeded);
    // The flag is read only after success; on any other code it says nothing about the drive.
    if (code != Platform::IOReturnCode::success) return Support::failure(code);
    return thresholdExceeded ? SMARTStatus::failing : SMARTStatus::verified;
}

nlohmann::json smartStatusToJson(SMARTStatus status)
{
    return std::string(smartStatusRawValue(status));
}

Support::Result<SMARTStatus, std::string> smartStatusFromJson(const nlohmann::json& json)
{
    // Has to precede get_ref below, which throws when the JSON value is not a string.
    if (!json.is_string()) return Support::failure(std::string("a S.M.A.R.T. status is not a text"));
    const auto status = smartStatusFromRawValue(json.get_ref<const std::string&>());
    if (!status) return Support::failure("no S.M.A.R.T. status is called \"" + json.get<std::string>() + "\"");
    return *status;
}

} // namespace DriveKit
