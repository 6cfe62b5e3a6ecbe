/*
 * Builds a RAID label's words: name and level are joined into the title, and the status continues
 * that line unless the set is online.
 */
#include "Pelloran/views/kit/RAIDLabelText.h"

#include "Support/PieceLine.h"

#include <algorithm>

namespace Pelloran {

RAIDLabelText raidLabelText(const std::string& name, const std::string& level, const std::string& status,
                            const std::optional<DriveKit::RAIDInfo>& firstMemberFacts)
{
    RAIDLabelText label;
    label.name = name;
    label.title = Support::PieceLine::joined({name, firstMemberFacts ? firstMemberFacts->levelLabel() : level});
    std::string lowered = status;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    // The raw status decides, in either case ("Online" counts as "online"), because a localised
    // word would not match.
    if (lowered != "online") label.status = Support::PieceLine::continued(firstMemberFacts ? firstMemberFacts->statusLabel() : status);
    return label;
}

} // namespace Pelloran
