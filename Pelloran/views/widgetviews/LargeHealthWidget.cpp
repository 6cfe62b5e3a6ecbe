/*
 * Builds the large widget from top to bottom in one vertical stack: a header row, the shown drive
 * if there is one, a hairline and the list of the other drives. Rows made of several parts are
 * nested stacks whose layouts are handed to the outer one. The list is built whether or not a
 * drive is shown, so every use of the drive stands behind a check that it is there. Two static
 * helpers work out the list's row limit and its as-of texts.
 */
#include "Pelloran/rules/benchmark/LocalTime.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/state/widgetmodel/DeepLink.h"
#include "Pelloran/state/widgetmodel/VolumeBar.h"
#include "Pelloran/state/widgetmodel/WidgetLines.h"
#include "Pelloran/views/widgetviews/AwayTag.h"
#include "Pelloran/views/widgetviews/FamilyViews.h"
#include "Pelloran/views/widgetviews/Stack.h"
#include "Pelloran/views/widgetviews/StatViews.h"
#include "Pelloran/views/widgetviews/VolumeViews.h"
#include "Pelloran/views/widgetviews/WidgetActions.h"
#include "Pelloran/views/widgetviews/WidgetCaption.h"
#include "Pelloran/views/widgetviews/WidgetMarks.h"
#include "Pelloran/views/widgetviews/WidgetRows.h"

#include <QtWidgets/QBoxLayout>

namespace Pelloran {

std::int64_t LargeHealthWidget::listLimit(const HealthEntry& entry)
{
    const auto drive = entry.shownDrive();
    // Asks for the same bars the constructor draws, low space limit included, so that the limit
    // agrees with what stands above the list: three bars leave 2 rows, two bars leave 3.
    if (drive && entry.choice.showsVolumes() && VolumeBar::bars(*drive, entry.lowSpacePercent).size() >= 3) return 2;
    return 3;
}

std::map<std::string, std::string> LargeHealthWidget::asOfTexts(const HealthEntry& entry)
{
    std::map<std::string, std::string> texts;
    // Keyed by the text form of the id. Should two ids share a text, the one read last keeps its
    // phrase.
    for (const auto& [row, date] : entry.asOf) texts[row.text()] = entry.relativeText(date);
    return texts;
}

LargeHealthWidget::LargeHealthWidget(const HealthEntry& entry, const WidgetEnvironment& environment, QWidget* parent)
    : QWidget(parent)
{
    const Palette palette(environment.scheme);
    const auto drive = entry.shownDrive();
    const bool missing = entry.chosenDriveMissing();
    // Goes on the ring and the stats only; the name, the tag and the detail line stay at full
    // strength.
    const double dim = dimming(entry);
    const auto others = entry.otherDrives();
    Stack stack(Stack::Axis::vertical, 8, Qt::AlignLeft, this);

    Stack header(Stack::Axis::horizontal, 8, Qt::AlignVCenter);
    header.add(makeBrandFalcon(24, 16, environment));
    // The only item of the header with a stretch, so it takes the width the others leave.
    header.fill(new WidgetText(entry.headline(), widgetTextStyle(13, FontWeight::semibold, palette.ink, 0.85)), 1);
    header.spacer(6);
    TimeStyle time;
    time.zone = entry.timeZone;
    auto timeStyle = widgetTextStyle(11, FontWeight::regular, palette.ink3);
    timeStyle.tabularDigits = true;
    auto* clock = widgetText(shortTimeText(entry.date, time), timeStyle);
    // Keeps the clock at the width of its text, so that a narrow header squeezes the headline and
    // not the time.
    clock->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header.add(clock);
    header.gap(8 - 4); // the button stands 4 points closer than the spacing
    header.add(new RefreshButton(16, environment));
    stack.add(header.layout());

    if (drive) {
        Stack driveRow(Stack::Axis::horizontal, 14, Qt::AlignVCenter);
        driveRow.add(dimmed(makeWidgetCore(*drive, 84, environment), dim));
        Stack facts(Stack::Axis::vertical, 4, Qt::AlignLeft);
        if (missing) facts.add(makeAwayTag(environment, entry.chosenDriveHidden));
        else facts.add(makeWidgetMeter(drive->tier, true, 0.8, environment));
        facts.fill(widgetText(drive->name, widgetTextStyle(15, FontWeight::regular, palette.ink)));
        // Its parts go on lines of their own where the line would be cut: no figure of it is lost.
        QStringList detail;
        for (const auto& part : WidgetLines::largeDetailParts(entry, *drive)) detail << QString::fromStdString(part);
        facts.fill(new WidgetText(detail,
                                  widgetTextStyle(11.5, FontWeight::regular, palette.ink2, 0.8)));
        // Only a drive that is plugged in is offered a benchmark. The button stands 4 + 2 = 6
        // points below the detail line, in place of the usual 4.
        if (!missing && canBenchmark(*drive)) {
            facts.gap(4 + 2);
            facts.add(new BenchmarkButton(*drive, entry.linkKey(*drive), BenchmarkButton::Style::text(), environment));
        }
        driveRow.add(facts.layout(), 1);
        driveRow.spacer(0);
        stack.add(driveRow.layout());

        if (entry.choice.showsVolumes()) {
            stack.fill(dimmed(new VolumeBars(VolumeBar::bars(*drive, entry.lowSpacePercent), 4, 2, true, palette), dim));
        } else {
            // The cells share one parent because dimming puts a single opacity effect on a single
            // widget.
            auto* cells = new QWidget;
            Stack cellRow(Stack::Axis::horizontal, 0, Qt::AlignVCenter, cells);
            // Stops at the third stat, or sooner when fewer are chosen. The equal stretches let
            // the cells share the row's width evenly.
            for (std::size_t index = 0; index < entry.choice.stats.size() && index < 3; ++index) {
                cellRow.fill(new StatCell(entry.choice.stats[index], *drive, environment), 1);
            }
            stack.fill(dimmed(cells, dim));
        }
    } else if (entry.choice.driveKey) {
        // A drive was chosen, but there is no record of it to draw, so the note has only the
        // configured name to go by. Without a choice either, the hairline follows the header
        // directly.
        stack.fill(new NotConnectedNote(entry.choice.driveName, environment, entry.chosenDriveHidden));
    }

    stack.fill(widgetHairline(palette.hairline, false));
    // The list is captioned as external only when the drive above it is the system disk and
    // present; with no drive shown, or an absent one, the broader caption is used.
    const bool ownDrive = drive && drive->isSystemDisk() && !missing;
    stack.fill(widgetCaption(text(ownDrive ? "External drives" : "Other drives"), palette));
    if (others.empty()) {
        stack.fill(widgetText(text("Plug in a drive and Pelloran checks it."),
                              widgetTextStyle(12, FontWeight::regular, palette.ink2)));
    }
    // The lambda holds its own copy of the entry, so it can still be called after this constructor
    // has returned and the reference has gone.
    stack.fill(new DriveList(others, listLimit(entry), asOfTexts(entry), false, environment, nullptr,
                             [entry](const DriveSummary& other) { return entry.linkKey(other); }));
    // Takes up the spare height at the bottom, which keeps the rows above together at the top.
    stack.spacer(0);
}

} // namespace Pelloran
