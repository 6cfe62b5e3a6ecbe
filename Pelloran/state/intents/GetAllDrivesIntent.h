#pragma once

#include "Pelloran/state/intents/DriveAnswer.h"
#include "Pelloran/state/intents/DriveCatalog.h"

#include <string>

namespace Pelloran {

// "Get all drives": the drives connected now, or, when asked or when the
// application's last look is not fresh, every drive it remembers too.
struct GetAllDrivesIntent {
    static std::string title(); // "Get all drives"

    bool includeAway = false;
    bool refreshFirst = false;

    DriveAnswer perform(const DriveCatalog::Sources& sources) const;
    static DriveAnswer answer(bool includeAway, const DriveCatalog& catalog);
    // The answer's text alone, for a person: the drives' own summaries,
    // which only a script reads, are not made.
    static std::string dialog(bool includeAway, const DriveCatalog& catalog);
};

} // namespace Pelloran
