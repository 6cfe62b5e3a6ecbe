/*
 * Answers about one drive: perform loads the catalog, and answer looks the drive up in it and
 * builds its entity and summary.
 */
#include "Pelloran/state/intents/GetDriveHealthIntent.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/intents/IntentWording.h"

namespace Pelloran {

std::string GetDriveHealthIntent::title() { return text("Get drive health"); }

Support::Result<DriveAnswer, IntentProblem> GetDriveHealthIntent::perform(const DriveCatalog::Sources& sources) const
{
    return answer(drive, DriveCatalog::load(sources, refreshFirst));
}

Support::Result<DriveAnswer, IntentProblem> GetDriveHealthIntent::answer(std::string_view id, const DriveCatalog& catalog)
{
    const auto item = catalog.item(id);
    // An id that matches no item ends here, so a successful answer holds exactly one drive.
    if (!item) return Support::failure(IntentProblem::unknownDrive());
    DriveAnswer made;
    made.drives.push_back(catalog.entity(*item));
    made.text = IntentWording::summary(*item, catalog.live, catalog.now);
    made.live = catalog.live;
    return made;
}

} // namespace Pelloran
