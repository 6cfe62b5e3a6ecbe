#include "Pelloran/rules/catalog/LetterCase.h"

#include "Support/Locale.h"

#include <algorithm>
#include <array>

namespace Pelloran {

bool hasLetterCase(std::string_view language)
{
    const std::string_view code = language.substr(0, language.find_first_of("_-@."));
    static constexpr std::array<std::string_view, 9> caseless{"ar", "fa", "ur", "he", "hi", "th", "ja", "ko", "zh"};
    return std::find(caseless.begin(), caseless.end(), code) == caseless.end();
}

bool appHasLetterCase() { return hasLetterCase(Support::Localization::language()); }

} // namespace Pelloran
