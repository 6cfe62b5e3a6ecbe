#pragma once

#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"

#include <QtWidgets/QWidget>

#include <map>
#include <string>

namespace Pelloran {

// The opacity of a shown drive's ring and stats: half for a chosen drive that is away.
double dimming(const HealthEntry& entry);
// Draws a part at an opacity below 1 (and leaves it alone at 1).
QWidget* dimmed(QWidget* part, double opacity);
// Fills the family view with the placeholder when the entry shows no drive,
// and says whether it did.
bool placeholderInstead(QWidget* familyView, const HealthEntry& entry, const WidgetEnvironment& environment);
// A 1-point rule in the colour, upright or lying.
QWidget* widgetHairline(const QColor& color, bool vertical);

// The small widget: one drive and one stat (the health ring with the logo
// mark, the volumes, or the stat's large figure) over the drive's caption.
// The placeholder when the entry shows no drive.
class SmallHealthWidget : public QWidget {
public:
    SmallHealthWidget(const HealthEntry& entry, const WidgetEnvironment& environment, QWidget* parent = nullptr);
};

// The medium widget: the drive's ring, name and status on the left; beside a
// hairline its meter, connection glyph and buttons, up to three stat rows (or
// its volume bars) and one line about the other drives. The placeholder when
// the entry shows no drive.
class MediumHealthWidget : public QWidget {
public:
    MediumHealthWidget(const HealthEntry& entry, const WidgetEnvironment& environment, QWidget* parent = nullptr);
};

// The large widget: a header with the logo, the headline over all drives,
// the time and the refresh glyph; the shown drive with its ring, meter,
// name, detail line, benchmark button and stats (or volume bars); a hairline;
// and the captioned list of the other drives. It always lists the drives,
// even with none to feature.
class LargeHealthWidget : public QWidget {
public:
    LargeHealthWidget(const HealthEntry& entry, const WidgetEnvironment& environment, QWidget* parent = nullptr);

    // How many rows the list may show: 2 when the shown drive's volume bars
    // take the stats' place and it has three or more, else 3.
    static std::int64_t listLimit(const HealthEntry& entry);
    // The entry's as-of dates as relative phrases, by drive id.
    static std::map<std::string, std::string> asOfTexts(const HealthEntry& entry);
};

} // namespace Pelloran
