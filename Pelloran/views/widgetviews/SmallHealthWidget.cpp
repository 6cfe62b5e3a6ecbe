#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/widgetviews/DriveCaption.h"
#include "Pelloran/views/widgetviews/FamilyViews.h"
#include "Pelloran/views/widgetviews/Stack.h"
#include "Pelloran/views/widgetviews/StatViews.h"
#include "Pelloran/views/widgetviews/VolumeViews.h"
#include "Pelloran/views/widgetviews/WidgetMarks.h"
#include "Pelloran/views/widgetviews/WidgetPlaceholder.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>

namespace Pelloran {

double dimming(const HealthEntry& entry) { return entry.chosenDriveMissing() ? 0.5 : 1.0; }

// Draws a part at the entry's dimming.
QWidget* dimmed(QWidget* part, double opacity)
{
    if (opacity < 1) {
        auto* effect = new QGraphicsOpacityEffect(part);
        effect->setOpacity(opacity);
        part->setGraphicsEffect(effect);
    }
    return part;
}

bool placeholderInstead(QWidget* familyView, const HealthEntry& entry, const WidgetEnvironment& environment)
{
    if (entry.shownDrive()) return false;
    auto* layout = new QVBoxLayout(familyView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WidgetPlaceholder(entry, environment));
    return true;
}

SmallHealthWidget::SmallHealthWidget(const HealthEntry& entry, const WidgetEnvironment& environment, QWidget* parent)
    : QWidget(parent)
{
    if (placeholderInstead(this, entry, environment)) return;
    const Palette palette(environment.scheme);
    const auto drive = entry.shownDrive();
    const double dim = dimming(entry);
    const WidgetStat stat = entry.choice.stat;
    Stack stack(Stack::Axis::vertical, 6, Qt::AlignLeft, this);
    if (stat == WidgetStat::healthScore) {
        auto* area = new QWidget;
        Stack row(Stack::Axis::horizontal, 0, Qt::AlignTop, area); // the spacer alone parts them
        row.add(makeWidgetCore(*drive, 68, environment));
        row.spacer(0);
        row.add(makeLogoMark(palette.ink3, 18, 12));
        stack.fill(dimmed(area, dim));
    } else if (stat == WidgetStat::volumes) {
        stack.fill(dimmed(new SmallVolumes(*drive, entry.lowSpacePercent, palette), dim));
    } else {
        stack.fill(dimmed(new BigStat(stat, *drive, environment), dim));
    }
    // The spacer pins the caption to the bottom; squeezed to nothing, it
    // leaves one spacing between the stat and the caption, not two, so a
    // caption led by the taller "Not connected" tag still leaves the ring whole.
    stack.spacer(0);
    stack.gap(0);
    stack.fill(new DriveCaption(entry, *drive, stat != WidgetStat::volumes, environment));
}

} // namespace Pelloran
