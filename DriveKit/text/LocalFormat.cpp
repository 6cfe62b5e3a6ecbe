/*
 * Formats numbers for a locale and prepares short texts so that they wrap and read correctly
 * inside a sentence. The number functions hand over to Support. The line-holding ones build on
 * each other: `unbrokenName` uses `unbrokenValue`, which uses `unbrokenRange`, and all of them
 * rest on `replaceAll`. `figureAndUnit` goes the other way and splits a finished text by its
 * characters. No state is kept between calls.
 */
#include "DriveKit/text/LocalFormat.h"

#include "Support/TextDirection.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>

namespace DriveKit::LocalFormat {

namespace {

// Copies the text once from left to right and never searches what it has inserted, so a
// replacement may contain `from` itself, as the dash replacements do. `from` must not be empty, or
// the position would never advance.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    while (true) {
        const auto found = text.find(from, position);
        if (found == std::string_view::npos) {
            result.append(text.substr(position));
            return result;
        }
        result.append(text.substr(position, found - position));
        result.append(to);
        position = found + from.size();
    }
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

std::string percent(std::int64_t value, const Support::Locale& locale)
{
    return Support::NumberText::percent(value, locale);
}

// In a right-to-left locale the unit is isolated, so it is never drawn "C°".
std::string celsius(std::int64_t value, const Support::Locale& locale)
{
    return Support::TextDirection::figureWithUnit(Support::NumberText::integer(value, locale), "\u00B0C", locale);
}

std::string decimal(double value, int digits, const Support::Locale& locale)
{
    return Support::NumberText::decimal(value, digits, locale);
}

std::string sentences(const std::vector<std::string>& fragments)
{
    std::string result;
    for (const auto& fragment : fragments) {
        if (fragment.empty()) continue;
        if (!result.empty()) {
            // These marks are compared as whole UTF-8 strings, since each takes three bytes.
            // {"A.", "", "B."} gives "A. B.", while a fragment after "。" follows directly.
            const bool fullWidthEnd = endsWith(result, "\u3002") || endsWith(result, "\uFF01") || endsWith(result, "\uFF1F");
            if (!fullWidthEnd) result.push_back(' ');
        }
        result.append(fragment);
    }
    return result;
}

std::string code(std::string_view text)
{
    const std::string joined = replaceAll(text, " \u00D7", "\u00A0\u00D7");
    // A token holding a figure the language wrote ("USB ١٠ Gb/s") reads as
    // every figure with its unit does; a left-to-right isolate around it would
    // turn the order the rule gave it around ("١٠ Gb/s USB").
    if (Support::TextDirection::holdsRightToLeftFigure(joined)) return Support::TextDirection::placedRightToLeft(joined);
    // U+2066 opens a left-to-right isolate and U+2069 closes it; without the closing mark the
    // isolate would run on into the sentence around the token.
    return "\u2066" + joined + "\u2069";
}

std::string unbrokenRange(std::string_view text)
{
    // A second pass would add a second pair of joiners, so text meant for `unbrokenValue` should
    // not come through here first.
    return replaceAll(text, "\u2013", "\u2060\u2013\u2060");
}

std::string unbrokenValue(std::string_view text)
{
    std::string joined = replaceAll(unbrokenRange(text), " ", "\u00A0");
    for (const std::string_view wave : {"\u301C", "\uFF5E"}) {
        joined = replaceAll(joined, wave, "\u2060" + std::string(wave) + "\u2060");
    }
    return joined;
}

std::string unbrokenName(std::string_view name)
{
    std::size_t characters = 0;
    // Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so "é" stored in two
    // bytes counts once. Exactly 32 is still held together.
    for (const char byte : name) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    if (characters > heldNameCharacters) return std::string(name);
    return replaceAll(unbrokenValue(name), "-", "\u2060-\u2060");
}

std::optional<FigureAndUnit> figureAndUnit(std::string_view text)
{
    // ICU's `U8_NEXT` works here with 32-bit offsets, so a longer text is turned away before the
    // cast.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::optional<std::int32_t> figureEnd; // just past the last digit
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        // `U8_NEXT` has already moved `offset` past the character, and gives a negative `c` for
        // malformed UTF-8, which must not reach the ICU property calls.
        if (c >= 0 && u_charType(c) == U_DECIMAL_DIGIT_NUMBER) figureEnd = offset;
    }
    if (!figureEnd) return std::nullopt;
    // The marks that close the figure, then the spaces before its unit.
    std::int32_t end = *figureEnd;
    std::int32_t unitStart = end;
    // True until the first space. Before it, marks extend the figure; after it, any character but
    // a space starts the unit, so "20 °C" splits into "20" and "°C".
    bool closing = true;
    while (unitStart < length) {
        std::int32_t next = unitStart;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        const bool space = c >= 0 && u_isUWhiteSpace(c);
        if (c >= 0 && u_isalpha(c)) break;
        if (space) {
            closing = false;
        } else if (!closing) {
            break;
        } else {
            end = next;
        }
        unitStart = next;
    }
    // For "5–20+ years" the "+" moves `end` and the space moves only `unitStart`, giving "5–20+"
    // and "years". "97%" gives an empty unit.
    return FigureAndUnit{std::string(text.substr(0, static_cast<std::size_t>(end))),
                         std::string(text.substr(static_cast<std::size_t>(unitStart)))};
}

} // namespace DriveKit::LocalFormat
