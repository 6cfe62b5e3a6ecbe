#pragma once

#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"

#include <QtWidgets/QWidget>

namespace Pelloran {

// What a widget shows when its entry has no drive for it: for a chosen drive
// that is away and was never seen, the logo at the top and the not-connected
// note at the bottom; with no drive chosen, the logo and two centred lines
// asking to open the application once. It shows no figure of any drive.
class WidgetPlaceholder : public QWidget {
public:
    WidgetPlaceholder(const HealthEntry& entry, const WidgetEnvironment& environment, QWidget* parent = nullptr);

    bool namesChosenDrive() const { return namesChosenDrive_; }

private:
    bool namesChosenDrive_ = false;
};

} // namespace Pelloran
