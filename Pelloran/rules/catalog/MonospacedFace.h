#pragma once

#include <string_view>

namespace Pelloran {

// Whether a language's script is drawn by a monospaced face, so that a text
// of the "monospaced design" keeps its words whole: not Arabic, Persian,
// Urdu, Hindi, Thai or Korean, whose letters no monospaced face draws; a
// fallback face lays them out in their own widths but leaves the monospaced
// space between words, which opens wide gaps in a caption. (Japanese and
// Chinese put no space between their words.) The language is a code
// or a locale identifier ("ar", "th_TH", "hi-IN.UTF-8").
bool hasMonospacedFace(std::string_view language);
// The same for the language the application's texts are in now.
bool appHasMonospacedFace();

} // namespace Pelloran
