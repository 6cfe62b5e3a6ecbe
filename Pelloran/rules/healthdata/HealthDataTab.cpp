/*
 * Decides which tabs a drive's health page offers, which one is shown, and how they are titled.
 * The available tabs are worked out from the drive first, and the pick is then made against that
 * list, so a remembered tab the drive lacks gives way to another. Raw values convert both ways
 * through one table of names. Nothing is stored here.
 */
#include "Pelloran/rules/healthdata/HealthDataTab.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <algorithm>

namespace Pelloran {

std::string_view rawValue(HealthDataTab tab)
{
    switch (tab) {
    case HealthDataTab::summary: return "summary";
    case HealthDataTab::indicators: return "indicators";
    case HealthDataTab::log: return "log";
    case HealthDataTab::tests: return "tests";
    }
    return "summary";
}

std::optional<HealthDataTab> healthDataTabFromRawValue(std::string_view text)
{
    // Comparing against the forward mapping keeps both directions in step. The match is exact, so
    // "Log" gives nothing.
    for (const HealthDataTab tab : allHealthDataTabs) {
        if (rawValue(tab) == text) return tab;
    }
    return std::nullopt;
}

namespace HealthDataTabs {

std::vector<HealthDataTab> available(const DriveSummary& drive, bool usbAvailable)
{
    // The order of the pushes is the order of the tabs, and Summary goes in unconditionally, so
    // this list is never empty.
    std::vector<HealthDataTab> tabs{HealthDataTab::summary};
    if (!drive.insight.indicators.empty()) tabs.push_back(HealthDataTab::indicators);
    if (!drive.healthLog.empty()) tabs.push_back(HealthDataTab::log);
    if (drive.liveUSBHealth || canScanOverUSB(drive, usbAvailable)) tabs.push_back(HealthDataTab::tests);
    return tabs;
}

HealthDataTab pick(std::optional<HealthDataTab> wanted, const std::vector<HealthDataTab>& available)
{
    const auto has = [&](HealthDataTab tab) { return std::find(available.begin(), available.end(), tab) != available.end(); };
    // A remembered tab wins only if this drive has it: a wanted log on a drive with an empty log
    // falls to Summary.
    if (wanted && has(*wanted)) return *wanted;
    if (has(HealthDataTab::summary) || available.empty()) return HealthDataTab::summary;
    return available.front();
}

bool canScanOverUSB(const DriveSummary& drive, bool usbAvailable)
{
    return usbAvailable && drive.kind == DriveSummary::Kind::usb && !drive.raid && !drive.isRAIDMember;
}

std::string logTitle(const DriveSummary& drive)
{
    // The tier is tested before the kind, so a USB drive without health data gets "Counters", not
    // "SMART attributes".
    if (drive.tier == Tier::limited) return text("Counters");
    if (drive.kind == DriveSummary::Kind::usb) return text("SMART attributes");
    // A Mac reads health from its other drives over NVMe only; a Linux
    // computer also reads its SATA disks in place, whose log holds ATA
    // attributes. The NVMe log always begins with its critical-warning row.
    if (!DriveSummary::Field::first("Critical warning", drive.healthLog)) return text("SMART attributes");
    return text("NVMe health log");
}

std::string title(HealthDataTab tab, const DriveSummary& drive)
{
    switch (tab) {
    case HealthDataTab::summary: return text("Summary");
    case HealthDataTab::indicators: return text("Indicators");
    // The log is the one tab whose title depends on the drive.
    case HealthDataTab::log: return logTitle(drive);
    case HealthDataTab::tests: return text("tab.diagnostics");
    }
    return {};
}

std::string_view symbol(HealthDataTab tab)
{
    switch (tab) {
    case HealthDataTab::summary: return "info.circle";
    case HealthDataTab::indicators: return "gauge.medium";
    case HealthDataTab::log: return "list.number";
    case HealthDataTab::tests: return "stethoscope";
    }
    return "info.circle";
}

std::string subtitle(const DriveSummary& drive)
{
    if (drive.tier == Tier::limited) return formatted("What Pelloran can see for %@.", {drive.name});
    return formatted("Everything %@ reports about itself.", {drive.name});
}

bool showsTheSame(HealthDataTab tab, const DriveSummary& before, const DriveSummary& after)
{
    switch (tab) {
    case HealthDataTab::summary: return before.insight == after.insight;
    case HealthDataTab::indicators: return before.insight.indicators == after.insight.indicators;
    // The kind is compared as well as the rows, because equal rows can still be presented
    // differently for another kind of drive.
    case HealthDataTab::log: return before.healthLog == after.healthLog && before.kind == after.kind;
    // False even for two equal drives, so a caller cannot take this tab as unchanged.
    case HealthDataTab::tests: return false;
    }
    return false;
}

} // namespace HealthDataTabs

} // namespace Pelloran
