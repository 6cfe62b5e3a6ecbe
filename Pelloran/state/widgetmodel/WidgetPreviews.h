#pragma once

#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Support/IsoDate.h"

#include <string>
#include <vector>

namespace Pelloran {

// Entries that show every state of the widget from the sample drives, for
// previews and pictures: each sample drive chosen in turn, a chosen drive
// that is away, one that is hidden, one never seen, nothing to show at all,
// volumes with one low on space, a drive list with more drives than fit,
// and one with RAID sets. All are dated `date`.
struct WidgetPreview {
    std::string name; // a file-name-safe word: "internal", "away", "placeholder", …
    HealthEntry entry;
};

std::vector<WidgetPreview> widgetPreviews(Support::Date date);

} // namespace Pelloran
