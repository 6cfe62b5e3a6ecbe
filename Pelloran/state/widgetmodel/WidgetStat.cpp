/*
 * Turns a drive's summary into the one figure a widget draws, and ties each stat to its stored
 * name and its caption. `reading` picks the field that belongs to the stat and gives nothing when
 * the drive lacks it, so an absent figure stays distinct from a zero. The volumes stat takes a
 * longer way, choosing one volume from the bars that VolumeBar makes. Nothing is kept between
 * calls.
 */
#include "Pelloran/state/widgetmodel/WidgetStat.h"

#include "DriveKit/text/HealthText.h"

#include "DriveKit/smart/SMARTStatus.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/widgetmodel/TextReplace.h"
#include "Pelloran/rules/model/TierName.h"
#include "Pelloran/state/widgetmodel/VolumeBar.h"

#include <limits>

namespace Pelloran {

namespace {

// Indexed by the enum's value, so the order here must be that of WidgetStat; a case put in the
// middle of one list alone would shift the names after it and change what stored configurations
// mean.
constexpr std::array<std::string_view, 10> rawValues{
    "healthScore", "lifeLeft", "temperature", "freeSpace", "dataWritten",
    "powerOnHours", "speedCeiling", "smartStatus", "forecast", "volumes",
};

std::string integerText(std::int64_t value) { return DriveKit::LocalFormat::count(value); }

// The fullest volume with figures: not a Time Machine backup unless every
// volume with figures is one; the first of equally full volumes.
std::optional<StatReading> volumesReading(const DriveSummary& drive)
{
    // Bars without space figures are dropped here, which is why `space` can be dereferenced below
    // without another test.
    std::vector<VolumeBar> measured;
    for (auto& bar : VolumeBar::bars(drive, 10)) {
        if (bar.space) measured.push_back(std::move(bar));
    }
    if (measured.empty()) return std::nullopt;
    const bool allBackups =
        std::all_of(measured.begin(), measured.end(), [](const VolumeBar& bar) { return bar.isTimeMachine; });
    // Never null after the loop: backups are skipped only when some other measured volume exists.
    // The strict comparison keeps the earlier of two equals, so fractions 0.5, 0.8, 0.8 give the
    // second bar.
    const VolumeBar* fullest = nullptr;
    for (const auto& bar : measured) {
        if (bar.isTimeMachine && !allBackups) continue;
        if (!fullest || bar.usedFraction() > fullest->usedFraction()) fullest = &bar;
    }
    // The count includes backups that were passed over: one ordinary volume beside one backup
    // makes two, so the note names the volume instead of giving its free percentage.
    const std::string note =
        measured.size() < 2
            ? formatted("widget.percentFree", {DriveKit::LocalFormat::percent(StatReading::freePercent(*fullest->space))})
            : formatted("free on %@", {fullest->name});
    const auto free = fullest->space->free;
    // A negative count is raised to 0 before the cast, since -1 as an unsigned 64-bit number would
    // read as about 18 quintillion bytes.
    return StatReading::bytes(free < 0 ? 0 : static_cast<std::uint64_t>(free), note);
}

} // namespace

std::string_view rawValue(WidgetStat stat) { return rawValues[static_cast<std::size_t>(stat)]; }

std::optional<WidgetStat> widgetStatFromRawValue(std::string_view text)
{
    // The comparison is exact and case-sensitive, so "HealthScore" or an empty text runs through
    // all the stats and gives nothing.
    for (const auto stat : allWidgetStats) {
        if (rawValue(stat) == text) return stat;
    }
    return std::nullopt;
}

std::string caption(WidgetStat stat)
{
    // There is no default label, so a compiler that checks enum switches can point out a new case
    // without a caption.
    switch (stat) {
    case WidgetStat::healthScore: return text("widget.stat.health");
    case WidgetStat::lifeLeft: return text("widget.stat.lifeLeft");
    case WidgetStat::temperature: return text("widget.stat.temp");
    case WidgetStat::freeSpace: return text("widget.stat.freeSpace");
    case WidgetStat::dataWritten: return text("widget.stat.written");
    case WidgetStat::powerOnHours: return text("widget.stat.powerOn");
    case WidgetStat::speedCeiling: return text("widget.stat.speedCeiling");
    case WidgetStat::smartStatus: return "S.M.A.R.T.";
    case WidgetStat::forecast: return text("widget.stat.forecast");
    case WidgetStat::volumes: return text("Volumes");
    }
    return {};
}

std::optional<StatReading> reading(WidgetStat stat, const DriveSummary& drive)
{
    switch (stat) {
    case WidgetStat::healthScore:
        // This tests for presence, not value: a score of 0 is still shown as "0".
        if (!drive.score) return std::nullopt;
        return StatReading{integerText(*drive.score), "", tierName(drive.tier), std::nullopt};
    case WidgetStat::lifeLeft: {
        if (!drive.lifeLeft) return std::nullopt;
        auto figure = StatReading::fromWhole(DriveKit::LocalFormat::percent(*drive.lifeLeft), integerText(*drive.lifeLeft));
        figure.note = text("of rated life");
        return figure;
    }
    case WidgetStat::temperature:
        if (!drive.temperatureC) return std::nullopt;
        return StatReading{integerText(*drive.temperatureC), "\u00B0C", std::nullopt, std::nullopt};
    case WidgetStat::freeSpace:
        if (!drive.space) return std::nullopt;
        return StatReading::freeSpace(*drive.space);
    case WidgetStat::dataWritten:
        if (!drive.dataWrittenBytes) return std::nullopt;
        return StatReading::bytes(*drive.dataWrittenBytes, text("lifetime"));
    case WidgetStat::powerOnHours:
        if (!drive.powerOnHours) return std::nullopt;
        return StatReading::powerOn(*drive.powerOnHours);
    case WidgetStat::speedCeiling:
        if (!drive.ceilingMBps) return std::nullopt;
        return StatReading{integerText(*drive.ceilingMBps), DriveKit::HealthText::speedUnit(), text("for this link"), std::nullopt};
    case WidgetStat::smartStatus:
        // The caption says the system gave the verdict: not for one worked
        // out from data read over the USB hand-over.
        if (drive.smartStatus == DriveKit::SMARTStatus::notSupported || drive.readOverHandOver()) return std::nullopt;
        return StatReading{DriveKit::smartStatusLabel(drive.smartStatus), "", text("macOS's verdict"), std::nullopt};
    case WidgetStat::forecast: {
        if (!drive.forecast) return std::nullopt;
        // The blank after "about" is part of what is replaced, so "about 3 years" becomes "~3
        // years" with the sign against the number.
        std::string phrase = replacedAll(drive.forecast->text(), "about ", "~");
        phrase = replacedAll(std::move(phrase), "under a month", "<1 month");
        auto figure = StatReading::split(phrase);
        figure.note = text("left at this rate");
        // Moved only after `split` has read the phrase; moving it earlier would leave `split`
        // without its text.
        figure.whole = std::move(phrase);
        return figure;
    }
    case WidgetStat::volumes: return volumesReading(drive);
    }
    return std::nullopt;
}

} // namespace Pelloran
