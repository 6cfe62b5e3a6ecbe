#pragma once

#include "DriveKit/document/HealthDocument.h"
#include "DriveKit/health/Finding.h"
#include "DriveKit/health/LifeForecast.h"
#include "DriveKit/model/Drive.h"
#include "DriveKit/model/RAIDInfo.h"
#include "DriveKit/model/Transport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {
class MountConventions;
}

// The sentences and names of the health document. Its own texts are fixed
// English, like the rest of the document's keys and words; only the pieces
// taken from elsewhere (a forecast's phrase, a bridge's name, a RAID level,
// a drive's fallback name) come out in the user's language. Sentences that
// name the Mac go through `fixedText`, so on this Linux computer they say
// what is true there. Pure functions of their arguments and the process's
// language and wording.
namespace DriveKit::DocumentWording {

// The document's drive kind of a transport, case for case.
HealthDocument::DriveKind kind(Transport transport);

// The short verdict title: "This drive is healthy.", "Worth watching.", …
std::string title(HealthDocument::Tier tier, HealthDocument::DriveKind kind, bool readOnly);

// The one-line explanation under the title: the worst notable finding when
// the drive is not healthy, else what is known of its wear and forecast.
// `used` is the percent of rated life used.
std::string line(HealthDocument::Tier tier, std::optional<std::int64_t> used, const std::optional<LifeForecast>& forecast,
                 const std::vector<Finding>& findings);

// "5–9 years left at your current usage." from the forecast's phrase.
std::string forecastSentence(const LifeForecast& forecast);

// Why there is no health score for a drive whose health was not judged.
std::string limitedReason(HealthDocument::DriveKind kind, bool nvmeBridge);

// " One of 2 drives in the Work mirror (RAID 1), which is online." — begins
// with a space so it can follow another sentence directly.
std::string raidSentence(const RAIDInfo& raid);

// The names of the drive's volumes a person would recognise: system volumes
// and volumes without a name are left out.
std::vector<std::string> volumeNames(const Drive& drive);

// A sentence on how the health data was read. A USB drive that was not read
// points to Check health only where it is offered (`usbHandOverOffered`).
std::string readSource(HealthDocument::Reading::Method method, const Drive& drive, bool usbHandOverOffered = true);

} // namespace DriveKit::DocumentWording
