/*
 * Builds the volume bars of a drive, words them for screen and screen reader, and fits them into a
 * limited number of places. VolumeBar::bars() decides once whether a bar is low on space, and both
 * text methods rely on that flag instead of working it out again. volumeCells() then copies bars
 * into cells, with a count of those left out where asked.
 */
#include "Pelloran/state/widgetmodel/VolumeBar.h"

#include "DriveKit/text/HealthText.h"
#include "Pelloran/rules/catalog/PelloranText.h"

#include <algorithm>

namespace Pelloran {

namespace {

// The comparison is strict: with a limit of 10, 9.9 percent free is low and exactly 10 is not.
// Testing the total first keeps the division away from zero.
bool isLowSpace(const FreeSpace& space, std::int64_t lowPercent)
{
    return space.total > 0 &&
           static_cast<double>(space.free) / static_cast<double>(space.total) * 100.0 < static_cast<double>(lowPercent);
}

// A negative count is worded as 0 bytes, because the cast to unsigned would turn it into a huge
// number.
std::string amount(std::int64_t bytes) { return DriveKit::HealthText::bytes(bytes < 0 ? 0 : static_cast<std::uint64_t>(bytes)); }

} // namespace

std::vector<VolumeBar> VolumeBar::bars(const DriveSummary& drive, std::int64_t lowPercent)
{
    std::vector<VolumeBar> result;
    if (!drive.volumes.empty()) {
        for (const auto& volume : drive.volumes) {
            VolumeBar bar;
            bar.name = volume.name;
            bar.space = volume.space;
            bar.isTimeMachine = volume.isTimeMachine;
            bar.id = volume.mountPoint;
            // The space is tested before it is dereferenced, so a volume whose space was not read
            // is never marked low.
            bar.isLow = !volume.isTimeMachine && volume.space && isLowSpace(*volume.space, lowPercent);
            result.push_back(std::move(bar));
        }
        return result;
    }
    if (!drive.space) return result;
    VolumeBar bar;
    bar.name = drive.volumeName.value_or(drive.name);
    bar.space = drive.space;
    // The id falls back to the drive's own when it has no mount point, so the bar still has one.
    bar.id = drive.mountPoint.value_or(drive.id);
    bar.isLow = isLowSpace(*drive.space, lowPercent);
    result.push_back(std::move(bar));
    return result;
}

double VolumeBar::usedFraction() const
{
    if (!space) return 0;
    if (space->total < 1) return 1;
    return 1.0 - static_cast<double>(space->free) / static_cast<double>(space->total);
}

std::string VolumeBar::freeText() const
{
    if (!space) return "\u2014";
    return formatted(isLow ? "\u25B2 %@ free" : "%@ free", {amount(space->free)});
}

std::string VolumeBar::voiceOverText() const
{
    if (!space) {
        return formatted(isTimeMachine ? "%@, Time Machine backup, free space unknown" : "%@, free space unknown", {name});
    }
    // The backup wording is chosen before the low one, so a bar with both flags set is read out as
    // a backup.
    const char* key = isTimeMachine ? "%@, Time Machine backup, %@ free of %@"
                      : isLow       ? "%@, %@ free of %@, low on space"
                                    : "%@, %@ free of %@";
    return formatted(key, {name, amount(space->free), amount(space->total)});
}

std::vector<VolumeCell> volumeCells(const std::vector<VolumeBar>& bars, std::int64_t limit, bool moreInLastPlace)
{
    std::vector<VolumeCell> cells;
    const auto count = static_cast<std::int64_t>(bars.size());
    const auto place = [&](std::int64_t shown) {
        for (std::int64_t index = 0; index < shown; ++index) cells.push_back({bars[static_cast<std::size_t>(index)]});
    };
    if (count <= limit) {
        place(count);
    } else if (moreInLastPlace) {
        // The last place goes to the count, which therefore includes the bar it displaces: 5 bars
        // in 3 places give 2 bars and a count of 3.
        const std::int64_t shown = std::max<std::int64_t>(limit - 1, 0);
        place(shown);
        cells.push_back({count - shown});
    } else {
        place(std::max<std::int64_t>(limit, 0));
    }
    return cells;
}

} // namespace Pelloran
