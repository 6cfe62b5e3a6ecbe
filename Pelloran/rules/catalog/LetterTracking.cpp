/*
 * Looks up the language's leading code among those that must not be spaced: "th-TH" gives false,
 * while Hebrew, though caseless, keeps tracking.
 */
#include "Pelloran/rules/catalog/LetterTracking.h"

#include "Pelloran/rules/catalog/LanguageCode.h"
#include "Support/Locale.h"

#include <array>

namespace Pelloran {

bool usesTracking(std::string_view language)
{
    static constexpr std::array<std::string_view, 5> untracked{"ar", "fa", "ur", "hi", "th"};
    return !languageIsAmong(language, untracked);
}

bool appUsesTracking() { return usesTracking(Support::Localization::language()); }

} // namespace Pelloran
