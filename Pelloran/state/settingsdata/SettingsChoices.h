#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/state/shell/Prefs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Pelloran {

// The options of the Settings page's pickers and the rules behind its rows,
// kept apart from the widgets so they can be checked on their own.
namespace SettingsChoices {

// A picker's options: value and label, in order.
using Options = std::vector<std::pair<std::int64_t, std::string>>;

// The offered values of Prefs, labelled.
Options checkMinutes();     // 5 min, 10 min, 30 min, 1 hour
Options keepDays();         // 30, 90, 400 days
Options lowSpacePercents(); // 5 %, 10 %, 15 %, 20 % in the locale's style

// The option a stored value selects; none when it is not one of them.
std::optional<std::int64_t> selected(const Options& options, std::int64_t stored);

// The rows of the Checking tab's second card.
enum class PlugInRow { card, checkUSB, givenUSB };
std::vector<PlugInRow> plugInRows(bool usbHandOver, std::size_t approvedCount);

// The Drives tab: every drive but the computer's own disk (which cannot be hidden), in the store's order.
std::vector<DriveSummary> listedDrives(const std::vector<DriveSummary>& all);
// The row's detail: the connection line, and " · " with the RAID set's name for a member.
std::string driveDetail(const DriveSummary& drive);
// The row's switch: on unless the hidden list hides the drive
// (HiddenDrives::isHidden). `listed`: the store's drives, the drive among them.
bool isShown(const DriveSummary& drive, const std::vector<std::string>& hidden, const std::vector<DriveSummary>& listed);
// Hides the drive, or shows it again, leaving no key of it in the list.
// `listed`: the store's drives, the drive among them; `records`: the
// remembered drives, what a drive was listed as before (DriveStore::knownRecords).
void setShown(Prefs& prefs, const DriveSummary& drive, bool shown, const std::vector<DriveSummary>& listed,
              const std::vector<DriveSummary>& records);

} // namespace SettingsChoices

} // namespace Pelloran
