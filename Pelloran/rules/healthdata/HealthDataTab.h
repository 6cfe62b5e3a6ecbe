#pragma once

#include "Pelloran/rules/model/DriveSummary.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// The tabs of the Health data page, in the order of the tab bar. The raw
// value is what the page keeps under "healthDataTab" in the user's settings.
enum class HealthDataTab { summary, indicators, log, tests };

inline constexpr std::array<HealthDataTab, 4> allHealthDataTabs{HealthDataTab::summary, HealthDataTab::indicators,
                                                                HealthDataTab::log, HealthDataTab::tests};
// The settings key of the tab last chosen on any drive.
inline constexpr std::string_view healthDataTabKey = "healthDataTab";

// "summary", "indicators", "log", "tests".
std::string_view rawValue(HealthDataTab tab);
// Exactly one of the four raw values; nothing for any other text.
std::optional<HealthDataTab> healthDataTabFromRawValue(std::string_view text);

namespace HealthDataTabs {

// The tabs the drive has, in tab order: Summary always; Indicators with at
// least one indicator; the health log with at least one row; Diagnostics
// when the drive's ATA data was read live through the system's own USB
// storage driver, or it can take a surface scan over the USB hand-over.
std::vector<HealthDataTab> available(const DriveSummary& drive, bool usbAvailable);
// The tab to show for a wanted one: it when the drive has it, else Summary,
// else the first the drive has (Summary when none).
HealthDataTab pick(std::optional<HealthDataTab> wanted, const std::vector<HealthDataTab>& available);
// A USB drive outside a RAID set, when the hand-over is available.
bool canScanOverUSB(const DriveSummary& drive, bool usbAvailable);
// The health log's tab title: "Counters" for a drive without health data,
// "SMART attributes" for a USB drive or another drive whose log holds ATA
// attributes (a SATA disk on Linux), else "NVMe health log".
std::string logTitle(const DriveSummary& drive);
// A tab's title in the tab bar, and the name of its symbol.
std::string title(HealthDataTab tab, const DriveSummary& drive);
std::string_view symbol(HealthDataTab tab);
// The line under the page's title.
std::string subtitle(const DriveSummary& drive);
// Whether Summary, Indicators or the health log show the same for two values
// of a drive: Summary draws the drive's insight, Indicators its rated rows,
// the log its rows and (for the note under it) the drive's kind. Diagnostics
// holds cards that follow the drive themselves: false for it.
bool showsTheSame(HealthDataTab tab, const DriveSummary& before, const DriveSummary& after);

} // namespace HealthDataTabs

} // namespace Pelloran
