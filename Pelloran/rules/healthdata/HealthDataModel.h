#pragma once

#include "Pelloran/rules/model/DriveSummary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the Health data page's panels and the overview's volumes card show,
// worked out apart from their widgets: pure functions of the drive's values
// and the current language and locale.
namespace Pelloran::HealthDataModel {

// ---- Drive information: the general rows in two columns.

// The first (n + 1) ÷ 2 rows on the left, the rest on the right, in order.
std::pair<std::vector<DriveSummary::Field>, std::vector<DriveSummary::Field>>
informationColumns(const std::vector<DriveSummary::Field>& rows);

// ---- Problems: the counts of indicators by status and the time spent hot.

struct ProblemCell {
    std::string label;  // normal case; the view upper-cases it
    std::int64_t count = 0;
    std::string countText;
    Tier tier = Tier::healthy; // whose signal colour a count of 1 or more takes
    bool signalled = false;    // the count is drawn in that colour (not for 0, never for OK)
    bool operator==(const ProblemCell&) const = default;
};
struct ProblemsContent {
    std::vector<ProblemCell> cells; // Failing, Warnings, Watch, OK
    // The time above the warning temperature; none when the drive does not report it.
    std::optional<std::string> minutes;
    bool minutesWarn = false; // at least a minute above it: drawn in the watch tier's amber
    bool operator==(const ProblemsContent&) const = default;
};
ProblemsContent problems(const DriveInsight& insight);
// "12 min", or "12 min · critical 3 min" once the critical time is 1 or more.
std::string minutesText(std::int64_t warning, std::optional<std::int64_t> critical);

// ---- Health log.

// The row number: at least two digits, "01", "09", "100".
std::string logRowNumber(std::size_t offset);

// ---- Volumes card.

struct VolumeRow {
    std::string name;                  // verbatim
    std::string kind;                  // the volume's kind label
    std::optional<double> fraction;    // the rail's used share, unclamped; none without space figures
    std::optional<std::string> spaceText; // "412.3 GB free of 1 TB"; none without space figures
    bool low = false;                  // below the low-space threshold: drawn in orange
    bool operator==(const VolumeRow&) const = default;
};
VolumeRow volumeRow(const DriveSummary::VolumeInfo& volume, std::int64_t lowSpacePercent);
// "3 on this drive".
std::string volumeCountText(std::size_t count);
// The note under a drive that holds a Time Machine backup volume.
bool showsTimeMachineNote(const std::vector<DriveSummary::VolumeInfo>& volumes);

} // namespace Pelloran::HealthDataModel
