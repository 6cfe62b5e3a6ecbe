/*
 * Turns a drive's values into what the health data panels draw: split rows, counted problems, and
 * texts already formatted for the current language and locale. Each function works from its
 * arguments and keeps nothing between calls. Missing or out-of-range figures become an absent
 * value or a bounded number.
 */
#include "Pelloran/rules/healthdata/HealthDataModel.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/NumberText.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <limits>

namespace Pelloran::HealthDataModel {

namespace {

using Status = DriveInsight::Indicator::Status;

// A negative count becomes 0 before the cast; otherwise -1 would turn into the largest unsigned
// 64-bit number.
std::string bytesText(std::int64_t bytes)
{
    return DriveKit::HealthText::bytes(static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0)));
}

} // namespace

std::pair<std::vector<DriveSummary::Field>, std::vector<DriveSummary::Field>>
informationColumns(const std::vector<DriveSummary::Field>& rows)
{
    // Adding 1 before halving gives the left column the odd row: 5 rows split 3 and 2, and no rows
    // give two empty columns.
    const auto split = rows.begin() + static_cast<std::ptrdiff_t>((rows.size() + 1) / 2);
    return {std::vector<DriveSummary::Field>(rows.begin(), split), std::vector<DriveSummary::Field>(split, rows.end())};
}

ProblemsContent problems(const DriveInsight& insight)
{
    ProblemsContent content;
    // A tier other than healthy is signalled from a count of 1, so the OK cell stays plain however
    // high it counts.
    const auto cell = [&](std::string label, Status status, Tier tier) {
        const std::int64_t count = insight.count(status);
        content.cells.push_back(
            {std::move(label), count, DriveKit::LocalFormat::count(count), tier, count >= 1 && tier != Tier::healthy});
    };
    cell(text("Failing"), Status::failing, Tier::failing);
    cell(text("Warnings"), Status::warning, Tier::warning);
    cell(text("problems.watch"), Status::watch, Tier::watch);
    cell(text("problems.ok"), Status::ok, Tier::healthy);
    // Without a warning time the line stays absent, even if a critical time is known.
    if (insight.warningTempMinutes) {
        content.minutes = minutesText(*insight.warningTempMinutes, insight.criticalTempMinutes);
        content.minutesWarn = *insight.warningTempMinutes >= 1;
    }
    return content;
}

std::string minutesText(std::int64_t warning, std::optional<std::int64_t> critical)
{
    const std::string shownWarning = DriveKit::LocalFormat::count(warning);
    if (critical && *critical >= 1) {
        return formatted("%@ min \u00B7 critical %@ min", {shownWarning, DriveKit::LocalFormat::count(*critical)});
    }
    return formatted("%@ min", {shownWarning});
}

std::string logRowNumber(std::size_t offset)
{
    // In the locale's own digits, as every other number of the page.
    const Support::Locale locale = Support::Locale::current();
    // One below the largest signed value, so that adding 1 for the row number cannot overflow.
    const auto limit = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max() - 1);
    const std::int64_t row = static_cast<std::int64_t>(std::min(offset, limit)) + 1;
    std::string number = Support::NumberText::ungroupedInteger(row, locale);
    // Rows 1 to 9 get a leading zero in the locale's digits: offset 0 gives "01", offset 9 gives
    // "10".
    if (row < 10) number.insert(0, Support::NumberText::ungroupedInteger(std::int64_t{0}, locale));
    return number;
}

VolumeRow volumeRow(const DriveSummary::VolumeInfo& volume, std::int64_t lowSpacePercent)
{
    VolumeRow row{volume.name, volume.kindLabel(), std::nullopt, std::nullopt, false};
    if (!volume.space) return row;
    const double free = static_cast<double>(volume.space->free);
    const std::int64_t total = volume.space->total;
    // Stays 1 when the total is 0 or less, which avoids dividing by zero; such a volume is not
    // marked low.
    double divisor = 1;
    if (volume.isTimeMachine) {
        // A backup volume fills by design: never shown as low.
        divisor = total > 1 ? static_cast<double>(total) : 1;
    } else if (total >= 1) {
        divisor = static_cast<double>(total);
        // The comparison is strict: with a threshold of 10, 50 free of 1000 is 5 percent and low,
        // while 100 free is exactly 10 and not low. The first case gives a used fraction of 0.95.
        row.low = free / divisor * 100.0 < static_cast<double>(lowSpacePercent);
    }
    row.fraction = 1.0 - free / divisor;
    row.spaceText = formatted("%@ free of %@", {bytesText(volume.space->free), bytesText(total)});
    return row;
}

std::string volumeCountText(std::size_t count)
{
    return formatted("%lld on this drive", {Support::Numbers::clampToInt64(static_cast<std::uint64_t>(count))});
}

bool showsTimeMachineNote(const std::vector<DriveSummary::VolumeInfo>& volumes)
{
    return std::any_of(volumes.begin(), volumes.end(), [](const auto& volume) { return volume.isTimeMachine; });
}

} // namespace Pelloran::HealthDataModel
