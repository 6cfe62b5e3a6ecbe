#include "Pelloran/rules/catalog/MonospacedFace.h"

#include "Support/Locale.h"

#include <algorithm>
#include <array>

namespace Pelloran {

bool hasMonospacedFace(std::string_view language)
{
    const std::string_view code = language.substr(0, language.find_first_of("_-@."));
    static constexpr std::array<std::string_view, 5> withoutFace{"ar", "fa", "ur", "hi", "th"};
    return std::find(withoutFace.begin(), withoutFace.end(), code) == withoutFace.end();
}

bool appHasMonospacedFace() { return hasMonospacedFace(Support::Localization::language()); }

} // namespace Pelloran
