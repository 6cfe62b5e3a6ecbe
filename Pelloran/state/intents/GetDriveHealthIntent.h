#pragma once

#include "Pelloran/state/intents/DriveAnswer.h"
#include "Pelloran/state/intents/DriveCatalog.h"
#include "Pelloran/rules/eject/IntentProblem.h"
#include "Support/Result.h"

#include <string>
#include <string_view>

namespace Pelloran {

// "Get drive health": one drive's entity and the answer about it.
struct GetDriveHealthIntent {
    static std::string title(); // "Get drive health"

    std::string drive;         // the drive's known key or id
    bool refreshFirst = false;

    // Loads the catalog (asking for a refresh first when told) and answers.
    Support::Result<DriveAnswer, IntentProblem> perform(const DriveCatalog::Sources& sources) const;
    // The answer from a catalog at hand: `unknownDrive` when no item answers to the id.
    static Support::Result<DriveAnswer, IntentProblem> answer(std::string_view id, const DriveCatalog& catalog);
};

} // namespace Pelloran
