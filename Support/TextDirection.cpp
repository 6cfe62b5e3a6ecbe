#include "Support/TextDirection.h"

#include "Support/Isolates.h"

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <variant>

namespace Support::TextDirection {

namespace {

constexpr std::string_view firstStrongIsolate = "\u2068";
constexpr std::string_view popIsolate = "\u2069";
constexpr std::string_view rightToLeftIsolate = "\u2067";

icu::UnicodeString decoded(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Whether the text holds a letter written right to left (Arabic, Hebrew).
bool holdsRightToLeftLetters(std::string_view text)
{
    const icu::UnicodeString characters = decoded(text);
    for (int32_t index = 0; index < characters.length(); index = characters.moveIndex32(index, 1)) {
        const auto direction = u_charDirection(characters.char32At(index));
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC) return true;
    }
    return false;
}

// Whether the text is written in a right-to-left sentence's own script: its
// letters, or a figure in its own digits ("٥", "٧٠٪", "١٫٥"), as the running
// language writes every figure it makes, and nothing of another script: no
// left-to-right letter and no digit of a left-to-right script ("2345", the
// end of a masked serial).
bool writtenInOwnScript(std::string_view text)
{
    const icu::UnicodeString characters = decoded(text);
    bool own = false;
    for (int32_t index = 0; index < characters.length(); index = characters.moveIndex32(index, 1)) {
        const UChar32 code = characters.char32At(index);
        const auto direction = u_charDirection(code);
        if (direction == U_LEFT_TO_RIGHT) return false;
        if (u_isdigit(code)) {
            UErrorCode status = U_ZERO_ERROR;
            const UScriptCode script = uscript_getScript(code, &status);
            if (U_FAILURE(status) || !uscript_isRightToLeft(script)) return false;
            own = true;
        } else if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC) {
            own = true;
        }
    }
    return own;
}

constexpr UChar32 rightToLeftIsolateCode = Isolates::rightToLeft;
constexpr UChar32 firstStrongIsolateCode = Isolates::firstStrong;
constexpr UChar32 popIsolateCode = Isolates::pop;

using Isolates::isOne;
using Isolates::opens;

// What stays with the sentence at a word's ends when its letters are set
// apart: brackets and quotes that open before it, and those that close after
// it with the punctuation that ends a clause. A bracket belongs to the
// figure's reading order, so it pairs with its partner across the words.
bool opensWord(UChar32 code)
{
    const auto type = u_charType(code);
    return type == U_START_PUNCTUATION || type == U_INITIAL_PUNCTUATION;
}

bool closesWord(UChar32 code)
{
    const auto type = u_charType(code);
    return type == U_END_PUNCTUATION || type == U_FINAL_PUNCTUATION || code == '.' || code == ',' || code == ';' ||
           code == ':' || code == '!' || code == '?' || code == 0x060C || code == 0x061B;
}

// One word of a figure's text: a word with a left-to-right letter and no
// digit of its own (a unit, a term) is set apart as a run of its own
// direction; a figure, or a word whose letters an isolate holds already,
// stays as it is.
void appendWord(icu::UnicodeString& out, const icu::UnicodeString& word)
{
    bool letters = false;
    bool digits = false;
    int depth = 0;
    for (int32_t index = 0; index < word.length(); index = word.moveIndex32(index, 1)) {
        const UChar32 code = word.char32At(index);
        if (opens(code)) ++depth;
        else if (code == popIsolateCode) depth = depth > 0 ? depth - 1 : 0;
        else if (depth == 0 && u_isdigit(code)) digits = true;
        else if (depth == 0 && u_charDirection(code) == U_LEFT_TO_RIGHT) letters = true;
    }
    if (!letters || digits) {
        out.append(word);
        return;
    }
    int32_t start = 0;
    int32_t end = word.length();
    while (start < end && opensWord(word.char32At(start))) start = word.moveIndex32(start, 1);
    while (end > start) {
        const int32_t before = word.moveIndex32(end, -1);
        if (!closesWord(word.char32At(before))) break;
        end = before;
    }
    out.append(word, 0, start)
        .append(firstStrongIsolateCode)
        .append(word, start, end - start)
        .append(popIsolateCode)
        .append(word, end, word.length() - end);
}

// A figure's text as the rule reads it in a right-to-left language: one
// right-to-left isolate of its words (apart by spaces or no-break spaces
// outside any isolate it holds), each placed by appendWord.
std::string rightToLeftFigure(std::string_view joined)
{
    const icu::UnicodeString text = decoded(joined);
    if (text.isEmpty() || (text.char32At(0) == rightToLeftIsolateCode && isOne(text))) return std::string(joined);
    icu::UnicodeString out;
    out.append(rightToLeftIsolateCode);
    icu::UnicodeString word;
    int depth = 0;
    for (int32_t index = 0; index < text.length(); index = text.moveIndex32(index, 1)) {
        const UChar32 code = text.char32At(index);
        if (depth == 0 && (code == ' ' || code == 0x00A0)) {
            appendWord(out, word);
            word.remove();
            out.append(code);
            continue;
        }
        if (opens(code)) ++depth;
        else if (code == popIsolateCode && depth > 0) --depth;
        word.append(code);
    }
    appendWord(out, word);
    out.append(popIsolateCode);
    std::string result;
    out.toUTF8String(result);
    return result;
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
        // The sentence's own words and figures stay as they are; anything
        // else (a name, a unit, a masked serial of bullets and digits, digits
        // of another script) is a run of its own. A figure the language made
        // is written in its digits where it is made; a figure made by the
        // rule for a figure with its unit is placed already.
        const bool ownScript = text && writtenInOwnScript(*text);
        if (!text || text->empty() || ownScript || isOne(decoded(*text))) {
            placed.push_back(argument);
        } else if (text->find(rightToLeftIsolate) != std::string::npos) {
            // A term with a figure the rule made ("USB ١٠ Gb/s"): read by the rule.
            placed.emplace_back(rightToLeftFigure(*text));
        } else {
            placed.emplace_back(isolated(*text));
        }
    }
    return placed;
}

std::string figureWithUnit(const std::string& figure, std::string_view unit, const Locale& locale)
{
    // A line never ends between the two: "40" over "°C" reads as two facts.
    return figureWithUnit(figure + "\u00A0" + std::string(unit), locale);
}

std::string figureWithUnit(std::string_view joined, const Locale& locale)
{
    if (!isRightToLeft(locale.identifier)) return std::string(joined);
    return rightToLeftFigure(joined);
}

bool holdsRightToLeftFigure(std::string_view text)
{
    const icu::UnicodeString characters = decoded(text);
    for (int32_t index = 0; index < characters.length(); index = characters.moveIndex32(index, 1)) {
        const UChar32 code = characters.char32At(index);
        if (!u_isdigit(code)) continue;
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(code, &status);
        if (U_SUCCESS(status) && uscript_isRightToLeft(script)) return true;
    }
    return false;
}

std::string placedRightToLeft(std::string_view text)
{
    if (isOne(decoded(text))) return std::string(text);
    if (!holdsRightToLeftLetters(text) && holdsRightToLeftFigure(text)) return rightToLeftFigure(text);
    return isolated(text);
}

} // namespace Support::TextDirection
