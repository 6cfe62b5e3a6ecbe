#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Support/Clock.h"

#include <QtGui/QImage>

#include <vector>

namespace Pelloran {

class SnapshotFolder;
class SnapshotStage;

// The store picture of the desktop widgets: a large, two small and a medium
// widget of the sample drives on the store canvas, written as
// store-6-widgets (dark) and store-6-widgets-light.
struct WidgetShot {
    // 09:41:00 local time on the day of 1,800,000,000 s after 1970, the
    // moment every widget of the picture shows; `fallback` when the
    // calendar has no such time.
    static Support::Date date(Support::Date fallback);

    // The four entries in grid order: large, small A, small B, medium.
    static std::vector<HealthEntry> entries(Support::Date date);

    static void run(SnapshotStage& stage, SnapshotFolder& folder);
};

} // namespace Pelloran
