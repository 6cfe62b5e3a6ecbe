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
// right to left each text argument that is not written in the sentence's own
// script (a name, a model, a unit, a masked serial "••••2345", digits of
// another script "2345") is isolated, unless it is one isolate already (a
// figure made by the rule below); elsewhere, and for the language's own
// words and figures ("٥", "٧٠٪", which the language writes in its own digits
// where it makes them), they are unchanged. Whether a text is a figure with
// its unit is decided where it is made, never guessed here from its digits.
std::vector<FormatArgument> placedInSentence(const std::vector<FormatArgument>& arguments);

// The one rule for a figure with its unit. Outside a right-to-left locale
// the figure and its unit are written as they are, joined by a no-break
// space ("40\u00A0°C") so a line never ends between them. In one, the pair
// reads right to left wherever it is placed, figure first: the figure at the
// right, its unit whole to its left, each word in its own order ("°C" never
// "C°"); a term before the figure stands at its right ("USB ٤٨٠ Mb/s" reads
// USB, the figure, then the unit). Every view that shows a figure with its
// unit shows a text made or read by this rule, whether it draws it whole, in
// tabular cells or in parts it places itself (the unit at the figure's left).

// A figure and its unit ("40" and "°C") joined by the rule, with a no-break space.
std::string figureWithUnit(const std::string& figure, std::string_view unit, const Locale& locale);
// A figure already joined with its unit by a language's own format
// ("412.3 GB", "1,580 MB/s", words apart by a space or a no-break space),
// or a figure with a term or a second figure ("USB 480 Mb/s", "123456
// (63.2 GB)"), read by the rule: unchanged outside a right-to-left locale;
// in one, a right-to-left isolate in which each word holding a left-to-right
// letter and no digit is isolated, its brackets and closing punctuation left
// to the sentence. A text made so already is returned as it is.
std::string figureWithUnit(std::string_view joined, const Locale& locale);

// Whether a text holds a figure in the digits of a right-to-left script
// ("٤٨٠"): a figure the running right-to-left language wrote, alone or with
// its unit or term. A model, a serial or a path keeps the digits it was
// given ("WD40EFRX") and is not one.
bool holdsRightToLeftFigure(std::string_view text);
// A text without right-to-left letters placed into a right-to-left paragraph
// as a run of its own: a figure of the language (holdsRightToLeftFigure)
// reads by the rule above; any other (a name, a model, a path) is isolated
// and reads as it was written. A text with right-to-left letters is isolated;
// a text placed already (one isolate) stays as it is.
std::string placedRightToLeft(std::string_view text);

} // namespace TextDirection

} // namespace Support
