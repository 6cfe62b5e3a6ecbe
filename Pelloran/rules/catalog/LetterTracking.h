#pragma once

#include <string_view>

namespace Pelloran {

// Whether letter tracking applies in a language: not in Arabic, Persian,
// Urdu, Hindi or Thai, whose scripts break apart when spaced. The language is
// a code or a locale identifier ("ar", "ar_EG", "th-TH", "fa_IR.UTF-8").
bool usesTracking(std::string_view language);
// The same for the language the application's texts are in now.
bool appUsesTracking();

} // namespace Pelloran
