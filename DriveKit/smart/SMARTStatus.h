#pragma once

#include "DriveKit/smart/ata/ATAAttribute.h"
#include "Platform/smart/SMARTClients.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DriveKit {

// The drive's own pass/fail verdict ("S.M.A.R.T. status"). Stored in JSON as its raw value.
enum class SMARTStatus {
    verified,     // "verified"
    failing,      // "failing"
    notSupported, // "notSupported"
};

std::string_view smartStatusRawValue(SMARTStatus status);
// Exactly one of the three raw values (case-sensitive); nothing for any other text.
std::optional<SMARTStatus> smartStatusFromRawValue(std::string_view rawValue);
// "Verified", "Failing", "Not supported", in the user's language.
std::string smartStatusLabel(SMARTStatus status);

// An NVMe drive's status from its critical-warning byte: `failing` when the
// byte's worst verdict is warning or worse, else `verified`; never `notSupported`.
SMARTStatus smartStatusFromCriticalWarning(std::uint8_t criticalWarning);

// An ATA drive's verdict as its SMART data gives it, worked out the way the
// drive works out its own (SMART RETURN STATUS): `failing` when a
// pre-failure attribute is at or below its threshold, `verified` when the
// data carries thresholds and none is crossed, `notSupported` without
// attributes or without a single threshold to judge them by. For data read
// through a USB enclosure's own pipes, where the system is never asked.
SMARTStatus smartStatusFromAttributes(const std::vector<ATAAttribute>& attributes);

// An ATA drive's own verdict, asked of the system's ATA SMART user client:
// `notSupported` when the drive offers no SMART node or the command fails. Blocking.
SMARTStatus smartStatusOfATADrive(const Platform::SMARTClients& clients, std::string_view bsdName);
// The same, keeping why the drive gave no verdict: the command's code (noDevice
// without a SMART node), so a caller can tell a drive that does not answer
// from one that does not support the command.
Support::Result<SMARTStatus, Platform::IOReturn> askATASMARTStatus(const Platform::SMARTClients& clients,
                                                                   std::string_view bsdName);

nlohmann::json smartStatusToJson(SMARTStatus status);
Support::Result<SMARTStatus, std::string> smartStatusFromJson(const nlohmann::json& json);

} // namespace DriveKit
