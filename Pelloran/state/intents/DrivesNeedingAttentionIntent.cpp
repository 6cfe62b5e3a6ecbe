/*
 * Answers with the drives at Watch or worse, as entities and as one text. perform loads a catalog
 * and hands it to answer, which takes the list, the text and the live flag from that one load.
 */
#include "Pelloran/state/intents/DrivesNeedingAttentionIntent.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/intents/IntentWording.h"

namespace Pelloran {

std::string DrivesNeedingAttentionIntent::title() { return text("Get drives needing attention"); }

DriveAnswer DrivesNeedingAttentionIntent::perform(const DriveCatalog::Sources& sources) const
{
    return answer(DriveCatalog::load(sources, refreshFirst));
}

DriveAnswer DrivesNeedingAttentionIntent::answer(const DriveCatalog& catalog)
{
    DriveAnswer made;
    for (const auto& item : catalog.needingAttention()) made.drives.push_back(catalog.entity(item));
    made.text = IntentWording::attentionAnswer(catalog);
    made.live = catalog.live;
    return made;
}

} // namespace Pelloran
