/*
 * Joins short texts into one display line with a mark between them, and splits such a line again.
 * `joined` and `continued` take the mark and the direction from the running language at the time
 * of the call, and both pass pieces through `placed`, which wraps them in Unicode isolates where
 * the direction calls for it. `pieces` undoes this by peeling off the outer isolate, cutting at
 * marks that lie outside any inner isolate, and unwrapping what is left. A change to a mark or to
 * the wrapping must therefore be matched in `pieces`.
 */
#include "Support/PieceLine.h"

#include "Support/Isolates.h"
#include "Support/Locale.h"
#include "Support/TextDirection.h"

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <array>

namespace Support::PieceLine {

namespace {

constexpr std::string_view dotMark = " \u00B7 ";
constexpr std::string_view arabicCommaMark = "\u060C ";

constexpr UChar32 rightToLeftIsolate = Isolates::rightToLeft;
constexpr UChar32 firstStrongIsolate = Isolates::firstStrong;
constexpr UChar32 popIsolate = Isolates::pop;
using Isolates::isOne;
using Isolates::opens;

// Works in UTF-16 from here on; ill-formed UTF-8 comes out as replacement characters.
icu::UnicodeString decoded(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string encoded(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

bool writtenInArabicScript(std::string_view language)
{
    // Cuts off an encoding or modifier, so "ar_EG.UTF-8" is judged as "ar_EG".
    const std::string identifier(language.substr(0, language.find_first_of(".@")));
    if (identifier.empty()) return false;
    UErrorCode status = U_ZERO_ERROR;
    std::array<char, ULOC_FULLNAME_CAPACITY> likely{};
    // Most identifiers name no script, so ICU adds the likely one: "fa" becomes "fa_Arab_IR".
    // Hebrew gets "Hebr", so a right-to-left language does not by itself take the Arabic comma.
    uloc_addLikelySubtags(identifier.c_str(), likely.data(), static_cast<int32_t>(likely.size()), &status);
    if (U_FAILURE(status)) return false;
    std::array<char, ULOC_SCRIPT_CAPACITY> script{};
    uloc_getScript(likely.data(), script.data(), static_cast<int32_t>(script.size()), &status);
    return U_SUCCESS(status) && std::string_view(script.data()) == "Arab";
}

bool holdsRightToLeftLetters(const icu::UnicodeString& text)
{
    // Steps by whole code points, so letters outside the basic plane, stored as surrogate pairs,
    // are classified correctly. Arabic-Indic digits have a direction class of their own and do not
    // count as letters here.
    for (int32_t index = 0; index < text.length(); index = text.moveIndex32(index, 1)) {
        const auto direction = u_charDirection(text.char32At(index));
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC) return true;
    }
    return false;
}

// A piece as it stands in a line: a run of its own direction (first strong
// isolate), unless it is one already. In a left-to-right line only a piece
// with a right-to-left letter can turn the line's order, and only such a
// piece is set apart.
icu::UnicodeString placed(const icu::UnicodeString& piece, bool rightToLeft)
{
    if (isOne(piece) || (!rightToLeft && !holdsRightToLeftLetters(piece))) return piece;
    icu::UnicodeString out;
    return out.append(firstStrongIsolate).append(piece).append(popIsolate);
}

} // namespace

std::string_view mark(std::string_view language)
{
    return writtenInArabicScript(language) ? arabicCommaMark : dotMark;
}

std::string_view mark() { return mark(Localization::language()); }

std::string joined(const std::vector<std::string>& pieces, Breaks breaks)
{
    const bool rightToLeft = TextDirection::textsAreRightToLeft();
    // The Arabic mark starts with its comma, so the no-break blank below can only replace the
    // first blank of the dot mark. The blank after the dot stays ordinary and leaves the line a
    // place to break.
    icu::UnicodeString between = decoded(mark());
    // A blank before the mark holds it to the piece before it.
    if (breaks == Breaks::afterMark && between.startsWith(u" ")) between.setCharAt(0, u'\u00A0');
    // Empty pieces are dropped before counting, so an empty text beside "USB" takes the one-piece
    // path, which returns the bytes untouched. The pointers refer to the caller's vector, which
    // lives through the call.
    std::vector<const std::string*> given;
    for (const std::string& piece : pieces) {
        if (!piece.empty()) given.push_back(&piece);
    }
    // A line of one piece is that piece, placed where it is shown.
    if (given.size() == 1) return *given.front();
    icu::UnicodeString line;
    int count = 0;
    for (const std::string* piece : given) {
        if (count++ > 0) line.append(between);
        line.append(placed(decoded(*piece), rightToLeft));
    }
    // With no pieces the line stays empty instead of becoming a bare pair of isolate characters.
    if (rightToLeft && count > 1) line = icu::UnicodeString().append(rightToLeftIsolate).append(line).append(popIsolate);
    return encoded(line);
}

std::string continued(std::string_view piece)
{
    icu::UnicodeString leading = decoded(mark());
    // Turns " · " into "· "; the Arabic mark has no leading blank and stays whole.
    if (leading.startsWith(u" ")) leading.remove(0, 1);
    return encoded(leading.append(placed(decoded(piece), TextDirection::textsAreRightToLeft())));
}

std::vector<std::string> pieces(std::string_view joinedLine)
{
    icu::UnicodeString line = decoded(joinedLine);
    // The outer isolate is removed first; otherwise the scan below would start inside it, at depth
    // 1, and find no mark. Each isolate character is one UTF-16 unit, hence the length less 2.
    if (!line.isEmpty() && line.char32At(0) == rightToLeftIsolate && isOne(line)) {
        line = icu::UnicodeString(line, 1, line.length() - 2);
    }
    // Holds the dot mark, its variant with a no-break blank from `Breaks::afterMark`, and the
    // Arabic mark. Trying them all splits a line correctly even if the running language has
    // changed since it was made.
    std::vector<icu::UnicodeString> marks;
    for (const std::string_view each : {dotMark, arabicCommaMark}) {
        icu::UnicodeString text = decoded(each);
        marks.push_back(text);
        if (text.startsWith(u" ")) {
            text.setCharAt(0, u'\u00A0');
            marks.push_back(text);
        }
    }
    std::vector<std::string> result;
    const auto add = [&](const icu::UnicodeString& piece) {
        // Removes the first strong isolate that `placed` adds; a piece without one passes as it
        // is.
        if (piece.length() >= 2 && piece.char32At(0) == firstStrongIsolate && isOne(piece)) {
            result.push_back(encoded(icu::UnicodeString(piece, 1, piece.length() - 2)));
        } else {
            result.push_back(encoded(piece));
        }
    };
    // Counts the isolates open at the current position. Marks are looked for only at depth 0, so a
    // mark inside an isolated piece stays part of that piece.
    int depth = 0;
    int32_t start = 0;
    for (int32_t index = 0; index < line.length();) {
        const UChar32 code = line.char32At(index);
        if (depth == 0) {
            bool found = false;
            for (const auto& each : marks) {
                if (line.compare(index, each.length(), each) != 0) continue;
                // In "USB · 1 TB" the mark matches at index 3: "USB" is added, `start` moves to 6,
                // and "1 TB" is added after the loop.
                add(icu::UnicodeString(line, start, index - start));
                index += each.length();
                start = index;
                found = true;
                break;
            }
            if (found) continue;
        }
        // A closing character with nothing open is ignored, so the depth never drops below 0.
        if (opens(code)) ++depth;
        else if (code == popIsolate && depth > 0) --depth;
        index = line.moveIndex32(index, 1);
    }
    // An empty line gives no pieces, but once a mark has been found the rest is added even if
    // empty, so "USB · " gives "USB" and an empty piece.
    if (start < line.length() || !result.empty()) add(icu::UnicodeString(line, start, line.length() - start));
    return result;
}

} // namespace Support::PieceLine
