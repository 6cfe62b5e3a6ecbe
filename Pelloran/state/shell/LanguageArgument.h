#pragma once

#include "Support/Result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// The language a render run is asked to draw in, in place of the one Pelloran
// runs in: "--language CODE", a code of the language menu.
namespace LanguageArgument {

// The code after the first "--language" anywhere after the program's path:
// none without the flag; a failure holding the menu's codes ("en, de, …")
// when no code of the menu follows it.
Support::Result<std::optional<std::string>, std::string> named(const std::vector<std::string>& arguments);

// Runs the process in the language of a menu code, from now on: its texts,
// its locale and, once applied to Qt, its layout direction.
void use(std::string_view code);

} // namespace LanguageArgument

} // namespace Pelloran
