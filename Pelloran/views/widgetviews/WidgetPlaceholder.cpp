/*
 * Picks one of two layouts by whether the entry's choice holds a drive key, and builds it once, in
 * the constructor, so another entry needs another placeholder.
 */
#include "Pelloran/views/widgetviews/WidgetPlaceholder.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/widgetviews/AwayTag.h"
#include "Pelloran/views/widgetviews/Stack.h"
#include "Pelloran/views/widgetviews/WidgetCaption.h"
#include "Pelloran/views/widgetviews/WidgetMarks.h"

namespace Pelloran {

WidgetPlaceholder::WidgetPlaceholder(const HealthEntry& entry, const WidgetEnvironment& environment, QWidget* parent)
    : QWidget(parent)
{
    const Palette palette(environment.scheme);
    namesChosenDrive_ = entry.choice.driveKey.has_value();
    if (namesChosenDrive_) {
        Stack stack(Stack::Axis::vertical, 8, Qt::AlignLeft, this);
        stack.add(makeLogoMark(palette.ink3, 27, 18));
        stack.spacer(0);
        stack.fill(new NotConnectedNote(entry.choice.driveName, environment, entry.chosenDriveHidden));
        return;
    }
    Stack stack(Stack::Axis::vertical, 8, Qt::AlignHCenter, this);
    // This spacer and the one after the hint share the spare height, which keeps the logo and the
    // two lines in the middle.
    stack.spacer(0);
    stack.add(makeLogoMark(palette.ink3, 40, 27));
    auto title = widgetTextStyle(13, FontWeight::semibold, palette.ink, 1, 3);
    // The title is added with fill, so centring the stack's items is not enough: the words are
    // centred inside their own label too.
    title.alignment = Qt::AlignHCenter;
    stack.fill(widgetText(text("No drives to show yet"), title));
    auto hint = widgetTextStyle(11, FontWeight::regular, palette.ink2, 1, 3);
    hint.alignment = Qt::AlignHCenter;
    stack.fill(widgetText(text("Open Pelloran once to start."), hint));
    stack.spacer(0);
}

} // namespace Pelloran
