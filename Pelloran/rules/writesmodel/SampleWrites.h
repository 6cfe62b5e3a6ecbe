#pragma once

#include "DriveKit/writes/Calendar.h"
#include "DriveKit/writes/WriteHistory.h"
#include "DriveKit/writes/WriteInterval.h"
#include "Support/IsoDate.h"

#include <optional>
#include <string>

namespace Pelloran {

// A believable morning of writes by program for render runs and previews,
// beside the sample drives' history (SampleHistory): the system writing
// through the night, then from eight o'clock an editor, a build tool, a
// browser and its pages, a chat, mail, music, a photo import of half an
// hour and a few small writers that fold into "Other apps". The programs
// are a Mac's, or on this computer a Linux desktop's. Fixed numbers, no
// randomness: the same arguments give the same writes.
namespace SampleWrites {

struct Writes {
    DriveKit::WriteHistory history; // today's 10-minute slots up to now, the last one in progress
    std::optional<DriveKit::WriteInterval> latest; // the last 30 seconds, ending now
};

Writes today(Support::Date now, const DriveKit::Calendar& calendar, bool linuxPrograms);

// The name a Linux desktop shows for one of the sample's applications
// ("Firefox" for /usr/lib/firefox); none for any other path (a Mac's
// application is named by its bundle).
std::optional<std::string> applicationName(const std::string& applicationPath);

} // namespace SampleWrites

} // namespace Pelloran
