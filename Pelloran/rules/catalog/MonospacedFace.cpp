/*
 * Looks up the language's leading code among those without such a face: "ko_KR" becomes "ko" and
 * gives false, while "ja" gives true.
 */
#include "Pelloran/rules/catalog/MonospacedFace.h"

#include "Pelloran/rules/catalog/LanguageCode.h"
#include "Support/Locale.h"

#include <array>

namespace Pelloran {

bool hasMonospacedFace(std::string_view language)
{
    static constexpr std::array<std::string_view, 6> withoutFace{"ar", "fa", "ur", "hi", "th", "ko"};
    return !languageIsAmong(language, withoutFace);
}

bool appHasMonospacedFace() { return hasMonospacedFace(Support::Localization::language()); }

} // namespace Pelloran
