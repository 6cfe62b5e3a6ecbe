#pragma once

#include "DriveKit/document/HealthDocument.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/sharemodel/ShareContext.h"

#include <optional>
#include <string>

// The Health report as the JSON health document (schema version 1), filled
// from what the app knows of a drive.
namespace Pelloran::HealthReportJson {

DriveKit::HealthDocument makeHealthDocument(const DriveSummary& drive, const ShareContext& context);
// The report's file: the document as JSON, for scripts, so without the
// direction marks its texts carry in a right-to-left language. None when it
// cannot be encoded.
std::optional<std::string> fileText(const DriveSummary& drive, const ShareContext& context);
DriveKit::HealthDocument::Reading::Method readingMethod(const DriveSummary& drive);
std::optional<std::string> firmwareText(const DriveSummary& drive);
// The value of a row read as an unsigned decimal integer (an optional sign,
// digits only); none for anything else.
std::optional<std::uint64_t> plainUnsigned(const std::string& value);

} // namespace Pelloran::HealthReportJson
