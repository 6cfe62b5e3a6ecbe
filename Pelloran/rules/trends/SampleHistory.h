#pragma once

#include "DriveKit/writes/Calendar.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Reading.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <vector>

namespace Pelloran {

// Believable hourly readings of a drive for previews, render runs, the page
// benchmark and demonstrations, ending with the drive as it is now: warm
// afternoons and cool nights, a drive that wears and is written a little
// every day, a spell at Watch some weeks back, and a few days when the
// computer was off. Fixed numbers, no randomness: the same arguments give
// the same readings.
namespace SampleHistory {

// `days` calendar days ending today (today's readings up to `now`),
// `perDay` readings a day spread evenly from midnight, oldest first. Fields
// the drive does not report now (temperature, wear, spare, score, written
// data) stay absent in every reading.
std::vector<Reading> readings(const DriveSummary& drive, std::int64_t days, Support::Date now,
                              const DriveKit::Calendar& calendar, int perDay = 24);

} // namespace SampleHistory

} // namespace Pelloran
