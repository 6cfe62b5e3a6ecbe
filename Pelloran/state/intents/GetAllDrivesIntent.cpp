/*
 * Answers with the drives of a catalog, as entities plus text or as text alone. perform loads the
 * catalog and hands it to answer; answer and dialog choose drives by the same isTold rule, so both
 * give the same words for the same catalog.
 */
#include "Pelloran/state/intents/GetAllDrivesIntent.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/intents/IntentWording.h"

#include <algorithm>

namespace Pelloran {

std::string GetAllDrivesIntent::title() { return text("Get all drives"); }

DriveAnswer GetAllDrivesIntent::perform(const DriveCatalog::Sources& sources) const
{
    return answer(includeAway, DriveCatalog::load(sources, refreshFirst));
}

namespace {

// Without a fresh look every drive is as last seen: all are told.
bool isTold(const DriveCatalog::Item& item, bool includeAway, bool live) { return item.connected || includeAway || !live; }

std::vector<DriveCatalog::Item> toldItems(bool includeAway, const DriveCatalog& catalog)
{
    std::vector<DriveCatalog::Item> chosen;
    chosen.reserve(catalog.items.size());
    for (const auto& item : catalog.items) {
        if (isTold(item, includeAway, catalog.live)) chosen.push_back(item);
    }
    return chosen;
}

} // namespace

// The entities and the text are made from one chosen list, so both cover the same set of drives.
DriveAnswer GetAllDrivesIntent::answer(bool includeAway, const DriveCatalog& catalog)
{
    const auto chosen = toldItems(includeAway, catalog);
    DriveAnswer made;
    made.drives.reserve(chosen.size());
    for (const auto& item : chosen) made.drives.push_back(catalog.entity(item));
    made.text = IntentWording::allDrivesAnswer(chosen);
    made.live = catalog.live;
    return made;
}

std::string GetAllDrivesIntent::dialog(bool includeAway, const DriveCatalog& catalog)
{
    // When nothing is left out, the catalog's own list is worded directly and no item is copied.
    // An empty catalog also goes this way.
    const bool everyOne = std::all_of(catalog.items.begin(), catalog.items.end(), [&](const DriveCatalog::Item& item) {
        return isTold(item, includeAway, catalog.live);
    });
    if (everyOne) return IntentWording::allDrivesAnswer(catalog.items);
    return IntentWording::allDrivesAnswer(toldItems(includeAway, catalog));
}

} // namespace Pelloran
