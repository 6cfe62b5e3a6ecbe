/*
 * Supplies the choices and rows of the settings screens and writes a drive's visibility back to
 * the preferences. The three option builders pair each offered number with its label, and selected
 * finds a stored number among such pairs. The drive functions share one view of identity: isShown
 * and setShown both take the listed drives, and should get the same list so that what is shown
 * matches what is saved.
 */
#include "Pelloran/state/settingsdata/SettingsChoices.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/HiddenDrives.h"
#include "Support/PieceLine.h"

#include <algorithm>

namespace Pelloran::SettingsChoices {

Options checkMinutes()
{
    Options options;
    for (const std::int64_t minutes : Prefs::offeredCheckMinutes) {
        // An hour has a text of its own; every other interval goes through the minutes text with
        // its number filled in.
        if (minutes == 60) {
            options.emplace_back(minutes, text("settings.checkEvery.hour"));
        } else {
            options.emplace_back(minutes, formatted("settings.checkEvery.minutes", {minutes}));
        }
    }
    return options;
}

Options keepDays()
{
    Options options;
    for (const std::int64_t days : Prefs::offeredKeepDays) {
        // The number is passed twice: the unsigned one as the count for the plural form, the one
        // in braces as the value to fill in.
        options.emplace_back(days, formattedPlural("settings.keepReadings.days", static_cast<std::uint64_t>(days), {days}));
    }
    return options;
}

Options lowSpacePercents()
{
    Options options;
    for (const std::int64_t percent : Prefs::offeredLowSpacePercents) {
        options.emplace_back(percent, DriveKit::LocalFormat::percent(percent));
    }
    return options;
}

std::optional<std::int64_t> selected(const Options& options, std::int64_t stored)
{
    // A stored value outside the offered ones gives none, so the caller can tell that no option
    // matches instead of getting a neighbouring one.
    for (const auto& option : options) {
        if (option.first == stored) return stored;
    }
    return std::nullopt;
}

std::vector<PlugInRow> plugInRows(bool usbHandOver, std::size_t approvedCount)
{
    // Each row depends on the one before: without the hand-over, approved devices add no row,
    // whatever their count.
    if (!usbHandOver) return {PlugInRow::card};
    if (approvedCount == 0) return {PlugInRow::card, PlugInRow::checkUSB};
    return {PlugInRow::card, PlugInRow::checkUSB, PlugInRow::givenUSB};
}

std::vector<DriveSummary> listedDrives(const std::vector<DriveSummary>& all)
{
    std::vector<DriveSummary> listed;
    // copy_if keeps the order of the full list.
    std::copy_if(all.begin(), all.end(), std::back_inserter(listed),
                 [](const DriveSummary& drive) { return !drive.isSystemDisk(); });
    return listed;
}

std::string driveDetail(const DriveSummary& drive)
{
    if (!drive.raid) return drive.connectionLine();
    return Support::PieceLine::joined({drive.connectionLine(), drive.raid->setName});
}

bool isShown(const DriveSummary& drive, const std::vector<std::string>& hidden, const std::vector<DriveSummary>& listed)
{
    return !HiddenDrives::isHidden(drive, hidden, SameDrive(listed));
}

void setShown(Prefs& prefs, const DriveSummary& drive, bool shown, const std::vector<DriveSummary>& listed,
              const std::vector<DriveSummary>& records)
{
    // The keys are worked out from both the listed drives and the records before the preferences
    // are touched.
    auto keys = HiddenDrives::keysOf(drive, listed, records);
    const Prefs::DriveKeys ofDrive{std::move(keys.hiding), std::move(keys.held)};
    // The new list is derived from the current one and stored whole. The flag is inverted because
    // hiddenList takes whether to hide, not whether to show.
    prefs.setHiddenDrives(Prefs::hiddenList(ofDrive, !shown, prefs.hiddenDrives()));
}

} // namespace Pelloran::SettingsChoices
