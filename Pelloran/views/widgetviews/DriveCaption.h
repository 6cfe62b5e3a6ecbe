#pragma once

#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"

#include <QtWidgets/QWidget>

namespace Pelloran {

// The head of a widget that shows one drive: its health meter with the
// tier's name (or the "Not connected" tag for a chosen drive that is away),
// its name, and optionally one status line (WidgetLines::captionStatus).
class DriveCaption : public QWidget {
public:
    DriveCaption(const HealthEntry& entry, const DriveSummary& drive, bool showsLine,
                 const WidgetEnvironment& environment, QWidget* parent = nullptr);
};

} // namespace Pelloran
