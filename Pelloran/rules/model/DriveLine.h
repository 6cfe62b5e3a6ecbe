#pragma once

#include "DriveKit/health/Finding.h"
#include "DriveKit/health/LifeForecast.h"
#include "Pelloran/rules/model/Tier.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The short line of plain sentences under a drive's title: what was found,
// how much of its rated life it has used, how long it is likely to last, and
// whether anything is to be done. Texts in the current language.
namespace Pelloran {

// The line of a drive judged from a health report. `lifeUsed` is the percent
// of rated life used (an NVMe drive may report more than 100).
std::string driveLine(Tier tier, std::optional<std::int64_t> lifeUsed, const std::optional<DriveKit::LifeForecast>& forecast,
                      const std::vector<DriveKit::Finding>& findings);

// The line of a drive that reports only its life left: that sentence, and
// "Nothing to do." when healthy; empty when neither applies.
std::string lifeLeftLine(std::optional<std::int64_t> lifeLeft, bool healthy);

// "About 4 years left at your current usage.": the forecast's phrase in a
// sentence whose first character is in upper case.
std::string forecastSentence(const DriveKit::LifeForecast& forecast);

// The present, non-empty sentences in order, joined as the language joins sentences.
std::string joinSentences(const std::vector<std::optional<std::string>>& sentences);

} // namespace Pelloran
