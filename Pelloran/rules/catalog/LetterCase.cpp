/*
 * Reduces the language to its leading code and looks that up among the caseless ones: "zh_Hans"
 * becomes "zh" and gives false, "en" gives true.
 */
#include "Pelloran/rules/catalog/LetterCase.h"

#include "Pelloran/rules/catalog/LanguageCode.h"
#include "Support/Locale.h"

#include <array>

namespace Pelloran {

bool hasLetterCase(std::string_view language)
{
    static constexpr std::array<std::string_view, 9> caseless{"ar", "fa", "ur", "he", "hi", "th", "ja", "ko", "zh"};
    return !languageIsAmong(language, caseless);
}

bool appHasLetterCase() { return hasLetterCase(Support::Localization::language()); }

} // namespace Pelloran
