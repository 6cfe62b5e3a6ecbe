#include "Support/TextDirection.h"

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <variant>

namespace Support::TextDirection {

namespace {

constexpr std::string_view firstStrongIsolate = "\u2068";
constexpr std::string_view rightToLeftIsolate = "\u2067";
constexpr std::string_view popIsolate = "\u2069";

// Whether the text holds a letter written left to right (Latin, a unit's
// letters): only such a text can turn a right-to-left sentence around it.
bool holdsLeftToRightLetters(std::string_view text)
{
    const icu::UnicodeString decoded =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    for (int32_t index = 0; index < decoded.length(); index = decoded.moveIndex32(index, 1)) {
        if (u_charDirection(decoded.char32At(index)) == U_LEFT_TO_RIGHT) return true;
    }
    return false;
}

// Whether the text holds a decimal digit of any script ("42", Arabic-Indic "٤٢").
bool holdsDigit(std::string_view text)
{
    const icu::UnicodeString decoded =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    for (int32_t index = 0; index < decoded.length(); index = decoded.moveIndex32(index, 1)) {
        if (u_isdigit(decoded.char32At(index))) return true;
    }
    return false;
}

} // namespace

bool isRightToLeft(std::string_view language)
{
    const std::string identifier(language.substr(0, language.find_first_of(".@")));
    if (identifier.empty()) return false;
    return uloc_isRightToLeft(identifier.c_str()) != 0;
}

bool textsAreRightToLeft() { return isRightToLeft(Localization::language()); }

std::string isolated(std::string_view text)
{
    if (text.empty()) return {};
    std::string result;
    result.reserve(text.size() + firstStrongIsolate.size() + popIsolate.size());
    result.append(firstStrongIsolate).append(text).append(popIsolate);
    return result;
}

std::vector<FormatArgument> placedInSentence(const std::vector<FormatArgument>& arguments)
{
    if (!textsAreRightToLeft()) return arguments;
    std::vector<FormatArgument> placed;
    placed.reserve(arguments.size());
    for (const FormatArgument& argument : arguments) {
        const auto* text = std::get_if<std::string>(&argument);
        if (text && holdsLeftToRightLetters(*text)) placed.emplace_back(isolated(*text));
        else placed.push_back(argument);
    }
    return placed;
}

std::string figureWithUnit(const std::string& figure, std::string_view unit, const Locale& locale)
{
    return figureWithUnit(figure + " " + std::string(unit), locale);
}

std::string figureWithUnit(std::string_view joined, const Locale& locale)
{
    if (!isRightToLeft(locale.identifier) || joined.empty()) return std::string(joined);
    // The words of the text and the spaces between them (a plain space or a no-break space).
    constexpr std::string_view noBreakSpace = "\u00A0";
    std::string result(rightToLeftIsolate);
    std::size_t start = 0;
    while (start < joined.size()) {
        std::size_t gap = start;
        while (gap < joined.size() && joined[gap] != ' ' && joined.substr(gap, noBreakSpace.size()) != noBreakSpace) ++gap;
        const std::string_view word = joined.substr(start, gap - start);
        result.append(holdsDigit(word) ? std::string(word) : isolated(word));
        if (gap == joined.size()) break;
        const std::size_t gapLength = joined[gap] == ' ' ? 1 : noBreakSpace.size();
        result.append(joined.substr(gap, gapLength));
        start = gap + gapLength;
    }
    result.append(popIsolate);
    return result;
}

} // namespace Support::TextDirection
