#pragma once

#include "Support/Locale.h"
#include "Support/NumberText.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The drive library's text formatters: numbers in the caller's locale, the
// joining of sentence fragments, and two typographic guards. Pure functions.
namespace DriveKit::LocalFormat {

template <std::integral T>
std::string count(T value, const Support::Locale& locale = Support::Locale::current())
{
    if constexpr (std::is_signed_v<T>) {
        return Support::NumberText::integer(static_cast<std::int64_t>(value), locale);
    } else {
        return Support::NumberText::integer(static_cast<std::uint64_t>(value), locale);
    }
}

std::string percent(std::int64_t value, const Support::Locale& locale = Support::Locale::current());
// The integer as `count` writes it, then " °C" in every locale.
std::string celsius(std::int64_t value, const Support::Locale& locale = Support::Locale::current());
std::string decimal(double value, int digits, const Support::Locale& locale = Support::Locale::current());

// Joins fragments that carry their own closing punctuation: empty ones are
// dropped, and one space separates the others unless the text so far ends in
// a full-width stop, exclamation or question mark.
std::string sentences(const std::vector<std::string>& fragments);

// A technical token for a translated sentence: " ×" becomes a no-break space
// and ×, and the whole is isolated left-to-right; a token holding a figure in
// a right-to-left script's digits ("USB ١٠ Gb/s") is placed by the one rule
// for a figure with its unit instead (Support::TextDirection).
std::string code(std::string_view text);

// Every en dash becomes word joiner, en dash, word joiner, so a range never
// breaks at its dash.
std::string unbrokenRange(std::string_view text);

// A figure written with its unit ("412.3 GB", "1.2TB", "512바이트",
// "5–20+ years"), taken apart for a view that draws the unit small: the
// figure runs to its last decimal digit (of any script) and the marks that
// close it ("+", "%", a closing isolate: anything but a letter or a space);
// the unit is what follows, past the spaces between. The figure's own end
// decides, never a space, since a language may write the two together.
// Nothing when the text holds no digit.
struct FigureAndUnit {
    std::string figure;
    std::string unit;
    bool operator==(const FigureAndUnit&) const = default;
};
std::optional<FigureAndUnit> figureAndUnit(std::string_view text);

// A value that reads whole only on one line ("14–20+ years", "412.3 GB",
// "14〜20年"): its spaces become no-break spaces, and its range dashes (the
// en dash and the wave dashes of Japanese and Chinese) are joined to what
// stands on either side, so no line breaks inside it.
std::string unbrokenValue(std::string_view text);

// A name of a few words placed into a sentence ("“Macintosh HD - Data”"),
// held on one line as a value is, its hyphens joined to what stands on
// either side too. A name longer than `heldNameCharacters` may not fit on a
// line of its own and is returned as it is, to wrap where it must.
inline constexpr std::size_t heldNameCharacters = 32;
std::string unbrokenName(std::string_view name);

} // namespace DriveKit::LocalFormat
