/*
 * Answers with the drives of a loaded catalog, both as entities and as text. Both are made from
 * the same chosen list, so they cannot disagree.
 */
#include "Pelloran/intents/GetAllDrivesIntent.h"

#include "Pelloran/catalog/PelloranText.h"
#include "Pelloran/intents/IntentWording.h"

namespace Pelloran {

std::string GetAllDrivesIntent::title() { return text("Get all drives"); }

DriveAnswer GetAllDrivesIntent::perform(const DriveCatalog::Sources& sources) const
{
    // No wait limit is passed, so load picks its own, depending on whether a refresh was asked
    // for.
    return answer(includeAway, DriveCatalog::load(sources, refreshFirst));
}

DriveAnswer GetAllDrivesIntent::answer(bool includeAway, const DriveCatalog& catalog)
{
    std::vector<DriveCatalog::Item> chosen;
    for (const auto& item : catalog.items) {
        // Without a fresh look every drive is as last seen: all are told.
        if (item.connected || includeAway || !catalog.live) chosen.push_back(item);
    }
    DriveAnswer made;
    for (const auto& item : chosen) made.drives.emplace_back(item, catalog.live, catalog.now);
    made.text = IntentWording::allDrivesAnswer(chosen);
    // Passed on so that the receiver can tell a fresh answer from one made of last-seen records.
    made.live = catalog.live;
    return made;
}

} // namespace Pelloran
