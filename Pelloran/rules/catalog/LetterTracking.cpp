#include "Pelloran/rules/catalog/LetterTracking.h"

#include "Support/Locale.h"

#include <algorithm>
#include <array>

namespace Pelloran {

bool usesTracking(std::string_view language)
{
    const std::string_view code = language.substr(0, language.find_first_of("_-@."));
    static constexpr std::array<std::string_view, 5> untracked{"ar", "fa", "ur", "hi", "th"};
    return std::find(untracked.begin(), untracked.end(), code) == untracked.end();
}

bool appUsesTracking() { return usesTracking(Support::Localization::language()); }

} // namespace Pelloran
