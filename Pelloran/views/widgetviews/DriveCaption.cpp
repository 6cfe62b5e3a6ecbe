/*
 * Stacks the head of a one-drive widget from top to bottom, left aligned and 2 points apart: a tag
 * or a meter, the drive's name, and a status line when the caller asks for it.
 */
#include "Pelloran/views/widgetviews/DriveCaption.h"

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/state/widgetmodel/WidgetLines.h"
#include "Pelloran/views/widgetviews/AwayTag.h"
#include "Pelloran/views/widgetviews/Stack.h"
#include "Pelloran/views/widgetviews/WidgetCaption.h"
#include "Pelloran/views/widgetviews/WidgetMarks.h"

namespace Pelloran {

DriveCaption::DriveCaption(const HealthEntry& entry, const DriveSummary& drive, bool showsLine,
                           const WidgetEnvironment& environment, QWidget* parent)
    : QWidget(parent)
{
    const Palette palette(environment.scheme);
    Stack stack(Stack::Axis::vertical, 2, Qt::AlignLeft, this);
    // A chosen drive that is away shows no tier: the tag stands in for the meter, so exactly one
    // of the two leads the stack.
    if (entry.chosenDriveMissing()) stack.add(makeAwayTag(environment, entry.chosenDriveHidden));
    else stack.add(makeWidgetMeter(drive.tier, true, 0.75, environment));
    stack.fill(widgetText(drive.name, widgetTextStyle(12.5, FontWeight::semibold, palette.ink)));
    if (showsLine) {
        stack.fill(widgetText(WidgetLines::captionStatus(entry, drive), widgetTextStyle(11, FontWeight::regular, palette.ink2, 0.8)));
    }
}

} // namespace Pelloran
