#include "Pelloran/rules/model/Reading.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>

namespace Pelloran {

namespace {

// Marks, joiners and spacing marks belong to the character before them.
bool extendsCharacter(UChar32 c)
{
    if (c < 0) return false;
    const auto kind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK;
}

bool isNumber(UChar32 c) { return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE; }

} // namespace

std::optional<std::uint64_t> digitsValue(std::string_view text)
{
    // Characters are taken as a user sees them: a digit followed by a
    // combining mark ("7\u20E3") is one character that is a number, and not
    // one that can be read.
    std::uint64_t value = 0;
    bool kept = false;
    bool readable = true;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 first = 0;
        U8_NEXT(bytes, offset, length, first);
        bool single = true;
        while (offset < length) {
            std::int32_t next = offset;
            UChar32 c = 0;
            U8_NEXT(bytes, next, length, c);
            if (!extendsCharacter(c)) break;
            offset = next;
            single = false;
        }
        if (!isNumber(first)) continue;
        kept = true;
        // A decimal digit of any script reads: counts are written in the
        // running language's digits. Other numbers (a superscript, a
        // fraction, a CJK numeral) do not.
        if (!single || u_charType(first) != U_DECIMAL_DIGIT_NUMBER) {
            readable = false;
            continue;
        }
        const auto digit = static_cast<std::uint64_t>(u_charDigitValue(first));
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            readable = false;
            continue;
        }
        value = value * 10 + digit;
    }
    if (!kept || !readable) return std::nullopt;
    return value;
}

} // namespace Pelloran
