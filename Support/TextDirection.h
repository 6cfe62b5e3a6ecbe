#pragma once

#include "Support/Locale.h"
#include "Support/TextFormat.h"

#include <string>
#include <string_view>
#include <vector>

namespace Support {

// Keeping the parts of a text in their own direction when a right-to-left
// language (Arabic) shows a Latin name, unit or term. A paragraph's direction
// is the language's; a piece placed into it (a drive name, "S.M.A.R.T.", a
// unit) is set apart as a run of its own direction with Unicode's isolates,
// so its punctuation stays where it was written and the sentence's order
// around it holds.
namespace TextDirection {

// Whether a language or locale ("ar", "ar_EG", "de") is written right to left.
bool isRightToLeft(std::string_view language);
// Whether the language texts are looked up in now is written right to left.
bool textsAreRightToLeft();

// The text as a run of its own direction: FIRST STRONG ISOLATE, the text, POP
// DIRECTIONAL ISOLATE. Empty stays empty.
std::string isolated(std::string_view text);

// The arguments of a sentence of the running language: in a language written
// right to left each text argument holding a left-to-right letter (a name, a
// model, a unit) is isolated; elsewhere, and for the language's own words
// and figures, they are unchanged.
std::vector<FormatArgument> placedInSentence(const std::vector<FormatArgument>& arguments);

// A figure and its unit ("40" and "°C") as the locale writes them: "40 °C";
// in a right-to-left locale the unit is isolated and the pair reads right to
// left wherever it is placed, figure first.
std::string figureWithUnit(const std::string& figure, std::string_view unit, const Locale& locale);
// A figure already joined with its unit by a language's own format
// ("412.3 GB", "1,580 MB/s", words apart by a space or a no-break space),
// read as the pair above: unchanged outside a right-to-left locale; in one,
// each word without a digit is isolated and the whole reads right to left.
std::string figureWithUnit(std::string_view joined, const Locale& locale);

} // namespace TextDirection

} // namespace Support
