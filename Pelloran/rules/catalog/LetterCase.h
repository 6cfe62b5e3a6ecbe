#pragma once

#include <string_view>

namespace Pelloran {

// Whether a language's script has capital letters, so that a caption set in
// capitals reads as such: not in Arabic, Persian, Urdu, Hebrew, Hindi, Thai,
// Japanese, Korean or Chinese. Capitalising a text of those would change
// only the Latin words inside it ("هذا MAC"), so their captions keep the
// catalog's own casing. The language is a code or a locale identifier ("ko",
// "zh_Hans", "ar-EG", "ja_JP.UTF-8").
bool hasLetterCase(std::string_view language);
// The same for the language the application's texts are in now.
bool appHasLetterCase();

} // namespace Pelloran
