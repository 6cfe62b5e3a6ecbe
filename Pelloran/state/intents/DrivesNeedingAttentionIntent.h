#pragma once

#include "Pelloran/state/intents/DriveAnswer.h"
#include "Pelloran/state/intents/DriveCatalog.h"

#include <string>

namespace Pelloran {

// "Get drives needing attention": the drives at Watch or worse.
struct DrivesNeedingAttentionIntent {
    static std::string title(); // "Get drives needing attention"

    bool refreshFirst = false;

    DriveAnswer perform(const DriveCatalog::Sources& sources) const;
    static DriveAnswer answer(const DriveCatalog& catalog);
};

} // namespace Pelloran
