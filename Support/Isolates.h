#pragma once

#include <unicode/unistr.h>

// The isolates of the Unicode bidirectional algorithm, as the text makers of
// this library write and read them: a run set apart opens with one of the
// three isolate marks and closes with the pop mark.
namespace Support::Isolates {

constexpr UChar32 leftToRight = 0x2066;
constexpr UChar32 rightToLeft = 0x2067;
constexpr UChar32 firstStrong = 0x2068;
constexpr UChar32 pop = 0x2069;

inline bool opens(UChar32 code) { return code >= leftToRight && code <= firstStrong; }

// Whether the whole text is one isolate, opened at its first character and
// closed at its last: a text placed already.
inline bool isOne(const icu::UnicodeString& text)
{
    if (text.isEmpty() || !opens(text.char32At(0))) return false;
    int depth = 0;
    for (int32_t index = 0; index < text.length(); index = text.moveIndex32(index, 1)) {
        const UChar32 code = text.char32At(index);
        if (opens(code)) ++depth;
        else if (code == pop && --depth == 0) return text.moveIndex32(index, 1) == text.length();
    }
    return false;
}

} // namespace Support::Isolates
