#pragma once

#include "DriveKit/health/Finding.h"
#include "DriveKit/health/LifeForecast.h"
#include "DriveKit/model/RAIDInfo.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Reading.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Pelloran {

// The two sentences a drive's line is made of when the history raises its
// tier: the drive line for a tier, its life used, its forecast and one
// finding; and the sentence a RAID member's line ends with. They are the read
// pass's wording, handed in by the caller so that the history and the
// builders of fresh summaries word a drive alike.
struct SummaryLineWording {
    std::function<std::string(Tier tier, std::optional<std::int64_t> lifeUsed,
                              const std::optional<DriveKit::LifeForecast>& forecast,
                              const std::vector<DriveKit::Finding>& findings)>
        driveLine;
    std::function<std::string(const DriveKit::RAIDInfo& raid)> raidSentence;
};

// The summary with what its history shows folded in: the findings kept and
// their sentences added to its findings, its score lowered for rising errors,
// its tier (with headline and line) raised by the worst finding that calls
// for more than it has, and the signals the findings touch flagged. With no
// findings, the summary as it was.
DriveSummary applyingHistory(const DriveSummary& summary, const std::vector<HistoryFinding>& findings,
                             const SummaryLineWording& wording);

// The life forecast from a drive's own readings: the pace it was written at
// and, where life used stepped up, the bytes each point of wear took; the
// shape of the drive library's forecast. Nothing for a drive without a
// lasting identity, without life used or written figures, past 99 % used, or
// without 14 days of growing written figures.
std::optional<DriveKit::LifeForecast> lifeForecastFromHistory(const DriveSummary& drive,
                                                              const std::vector<Reading>& readings, Support::Date now);
// The same over readings held elsewhere (the drive store's list), without copying them.
std::optional<DriveKit::LifeForecast> lifeForecastFromHistory(const DriveSummary& drive,
                                                              std::span<const Reading* const> readings,
                                                              Support::Date now);

} // namespace Pelloran
