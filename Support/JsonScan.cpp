/*
 * Walks JSON text in place between at_ and end_, without building a document. A caller looks at
 * the next kind with peek(), then calls the matching reader or skipValue(); containers are entered
 * with beginObject() or beginArray() and walked with member() or element(), and finish() checks
 * what follows the last value. Errors end in fail(), which is permanent. Strings without escapes
 * are views into the input, which must therefore stay alive; strings with escapes are views into
 * scratch_, which later escaped strings and floating numbers overwrite.
 */
#include "Support/JsonScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace Support {

namespace {
namespace scanning {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Numbers read with the C locale's decimal point, whatever locale the
// program runs in.
double parseDouble(const std::string& token)
{
    // Made once, on the first call, and kept. With a decimal comma in force, strtod would stop at
    // the point and read "1.5" as 1; if newlocale fails, the fallback does follow the program's
    // locale.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale) return strtod_l(token.c_str(), nullptr, cLocale);
    return std::strtod(token.c_str(), nullptr);
}

// Encodes one code point as UTF-8: U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC. Surrogates
// are not checked here; escape() refuses or combines them first.
void appendCodePoint(std::string& out, std::uint32_t point)
{
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

// The length of the well-formed UTF-8 sequence at `p` (lead byte 0x80 or
// above), or 0: no overlong forms, surrogates or code points above U+10FFFF.
std::size_t utf8Length(const char* p, const char* end)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    // The bounds test comes first, so a sequence cut off by the end of the text gives false
    // without a read past it.
    const auto within = [&](std::size_t i, unsigned char low, unsigned char high) {
        return p + i < end && byte(i) >= low && byte(i) <= high;
    };
    const unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) return within(1, 0x80, 0xBF) ? 2 : 0;
    // The second byte has a narrower range after some lead bytes. E0 9F BF would be U+07FF, which
    // fits in two bytes; ED A0 80 would be the surrogate U+D800; F4 90 80 80 would be U+110000.
    if (lead == 0xE0) return within(1, 0xA0, 0xBF) && within(2, 0x80, 0xBF) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        return within(1, 0x80, 0xBF) && within(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead == 0xED) return within(1, 0x80, 0x9F) && within(2, 0x80, 0xBF) ? 3 : 0;
    if (lead == 0xF0) return within(1, 0x90, 0xBF) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) {
        return within(1, 0x80, 0xBF) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    }
    if (lead == 0xF4) return within(1, 0x80, 0x8F) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

// The bytes plain text runs over without a look: all but the quote, the
// backslash, control characters and the bytes of multi-byte sequences.
constexpr auto plainBytes = [] {
    std::array<bool, 256> plain{};
    for (int byte = 0x20; byte < 0x80; ++byte) plain[static_cast<std::size_t>(byte)] = byte != '"' && byte != '\\';
    return plain;
}();

} // namespace scanning
} // namespace

// Integers beyond 53 bits may be rounded: 9007199254740993 gives 9007199254740992. A caller that
// needs the exact value reads the field that `type` names.
double JsonScan::Number::asDouble() const
{
    switch (type) {
    case Type::integer: return static_cast<double>(integer);
    case Type::unsigned_: return static_cast<double>(unsignedValue);
    case Type::floating: return floating;
    }
    return floating;
}

JsonScan::JsonScan(std::string_view text) : at_(text.data()), end_(text.data() + text.size())
{
    // A byte order mark may open the text; a partial one is an error.
    if (at_ != end_ && static_cast<unsigned char>(*at_) == 0xEF) {
        // The length is tested before the second and third bytes are read, as the text may be
        // shorter than the mark.
        if (end_ - at_ >= 3 && static_cast<unsigned char>(at_[1]) == 0xBB && static_cast<unsigned char>(at_[2]) == 0xBF) {
            at_ += 3;
        } else {
            fail();
        }
    }
}

// Moving at_ to the end makes later `at_ == end_` tests stop the scan too, so no method reads on
// from the place of the error. Calling it again changes nothing.
void JsonScan::fail()
{
    failed_ = true;
    at_ = end_;
}

void JsonScan::skipSpace()
{
    while (at_ != end_ && scanning::isSpace(*at_)) ++at_;
}

// Consumes white space but not the value, so it can be called repeatedly. It judges by the first
// character alone: "tru" is reported as a boolean and refused later by literal(). Calling it where
// no value is left is an error.
JsonScan::Kind JsonScan::peek()
{
    if (failed_) return Kind::invalid;
    skipSpace();
    if (at_ == end_) {
        fail();
        return Kind::invalid;
    }
    switch (*at_) {
    case '{': return Kind::object;
    case '[': return Kind::array;
    case '"': return Kind::string;
    case 't':
    case 'f': return Kind::boolean;
    case 'n': return Kind::null;
    default:
        if (*at_ == '-' || scanning::isDigit(*at_)) return Kind::number;
        fail();
        return Kind::invalid;
    }
}

bool JsonScan::beginObject()
{
    if (peek() != Kind::object) {
        fail();
        return false;
    }
    ++at_;
    return true;
}

bool JsonScan::beginArray()
{
    if (peek() != Kind::array) {
        fail();
        return false;
    }
    ++at_;
    return true;
}

// Steps to the next item of a container. `first` belongs to the caller, one for each container,
// and must start true. For "[1,2]" the first call stops at 1, the second consumes the comma and
// stops at 2, and the third consumes the bracket and returns false. False also means failure, so a
// loop that ends has not proved the text valid.
bool JsonScan::next(bool& first, char close)
{
    if (failed_) return false;
    skipSpace();
    if (at_ == end_) {
        fail();
        return false;
    }
    if (*at_ == close) {
        // Right after the opening bracket or after an item; after a comma
        // another item is due.
        ++at_;
        first = false;
        return false;
    }
    if (!first) {
        if (*at_ != ',') {
            fail();
            return false;
        }
        ++at_;
        skipSpace();
        // A closing bracket straight after a comma is refused here, so "[1,]" is an error while
        // "[]" is accepted above.
        if (at_ == end_ || *at_ == close) {
            fail();
            return false;
        }
    }
    first = false;
    return true;
}

// Leaves at_ just after the colon, so the caller must read or skip the value before asking for the
// next member. A key with escapes lies in scratch_: compare or copy it before reading the value.
bool JsonScan::member(bool& first, std::string_view& key)
{
    if (!next(first, '}')) return false;
    if (*at_ != '"') {
        fail();
        return false;
    }
    if (!string(key)) return false;
    skipSpace();
    if (at_ == end_ || *at_ != ':') {
        fail();
        return false;
    }
    ++at_;
    return true;
}

bool JsonScan::element(bool& first) { return next(first, ']'); }

bool JsonScan::string(std::string_view& text)
{
    if (peek() != Kind::string) {
        fail();
        return false;
    }
    ++at_;
    return stringBody(text);
}

bool JsonScan::stringBody(std::string_view& text)
{
    // Plain text is answered in place; text with escapes is built in scratch_.
    const char* start = at_;
    const char* p = at_;
    bool copying = false;
    while (true) {
#if defined(__SSE2__)
        // Sixteen bytes at a time to the first that is not plain: a quote, a
        // backslash, or a byte below 0x20 as a signed byte (a control
        // character, or one of a multi-byte sequence). Most strings of the
        // shared files end within the first sixteen.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        // The loop runs only while a full sixteen bytes remain, so the load stays inside the text;
        // the table loop below handles the tail.
        while (end_ - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                                 _mm_cmplt_epi8(bytes, space));
            // Bit i of the mask stands for byte i. If the bytes begin abc" the lowest set bit is
            // 3, and p moves on 3 to the quote.
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
            if (mask != 0) {
                p += std::countr_zero(mask);
                break;
            }
            p += 16;
        }
#endif
        while (p != end_ && scanning::plainBytes[static_cast<unsigned char>(*p)]) ++p;
        // The text ended before a closing quote.
        if (p == end_) {
            fail();
            return false;
        }
        const char c = *p;
        if (c == '"') {
            if (copying) {
                // Adds the plain run since the last escape. The view given out then lasts only
                // until scratch_ changes.
                scratch_.append(start, p);
                text = scratch_;
            } else {
                text = std::string_view(start, static_cast<std::size_t>(p - start));
            }
            at_ = p + 1;
            return true;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            fail();
            return false;
        }
        if (c == '\\') {
            // Only the first escape clears scratch_; later ones in the same string add to what is
            // there.
            if (!copying) {
                scratch_.clear();
                copying = true;
            }
            scratch_.append(start, p);
            // escape() reads from at_, so the position is handed over and taken back. For a\nb the
            // run "a" is appended, escape() adds the line feed, and a new run starts at b.
            at_ = p + 1;
            if (!escape(scratch_)) return false;
            p = at_;
            start = p;
            continue;
        }
        if (byte >= 0x80) {
            // Checks the sequence but copies nothing: its bytes stay part of the current run, and
            // the length steps over all of them at once.
            const auto length = scanning::utf8Length(p, end_);
            if (length == 0) {
                fail();
                return false;
            }
            p += length;
            continue;
        }
        ++p;
    }
}

// Reads exactly four hex digits of either case, most significant first, and moves at_ past them:
// 00e9 gives 0xE9.
bool JsonScan::hex4(std::uint32_t& value)
{
    if (end_ - at_ < 4) {
        fail();
        return false;
    }
    value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = *at_++;
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            fail();
            return false;
        }
    }
    return true;
}

bool JsonScan::escape(std::string& out)
{
    if (at_ == end_) {
        fail();
        return false;
    }
    const char c = *at_++;
    switch (c) {
    case '"': out.push_back('"'); return true;
    case '\\': out.push_back('\\'); return true;
    case '/': out.push_back('/'); return true;
    case 'b': out.push_back('\b'); return true;
    case 'f': out.push_back('\f'); return true;
    case 'n': out.push_back('\n'); return true;
    case 'r': out.push_back('\r'); return true;
    case 't': out.push_back('\t'); return true;
    case 'u': break;
    default: fail(); return false;
    }
    std::uint32_t point = 0;
    if (!hex4(point)) return false;
    if (point >= 0xDC00 && point <= 0xDFFF) {
        fail(); // a low surrogate with no high one before it
        return false;
    }
    if (point >= 0xD800 && point <= 0xDBFF) {
        std::uint32_t low = 0;
        if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') {
            fail();
            return false;
        }
        at_ += 2;
        if (!hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) {
            fail();
            return false;
        }
        // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
    }
    scanning::appendCodePoint(out, point);
    return true;
}

bool JsonScan::number(Number& value)
{
    if (peek() != Kind::number) {
        fail();
        return false;
    }
    const char* start = at_;
    const char* p = at_;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (p == end_ || !scanning::isDigit(*p)) {
        fail();
        return false;
    }
    // Whole digits, accumulated while they fit in 64 bits.
    std::uint64_t magnitude = 0;
    bool overflow = false;
    // A leading zero stands alone. In "01" the number ends after 0, and the 1 is refused by
    // whatever reads on, be it next() or finish().
    if (*p == '0') {
        ++p;
    } else {
        while (p != end_ && scanning::isDigit(*p)) {
            const auto digit = static_cast<std::uint64_t>(*p - '0');
            // Tests before multiplying, so the wrap is noticed. After 1844674407370955161 a digit
            // 5 still fits, giving the 64-bit maximum, while a 6 sets `overflow`. The digits are
            // still consumed, and the token is read as a double below.
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
            magnitude = magnitude * 10 + digit;
            ++p;
        }
    }
    bool integral = true;
    if (p != end_ && *p == '.') {
        integral = false;
        ++p;
        if (p == end_ || !scanning::isDigit(*p)) {
            fail();
            return false;
        }
        while (p != end_ && scanning::isDigit(*p)) ++p;
    }
    if (p != end_ && (*p == 'e' || *p == 'E')) {
        integral = false;
        ++p;
        if (p != end_ && (*p == '+' || *p == '-')) ++p;
        if (p == end_ || !scanning::isDigit(*p)) {
            fail();
            return false;
        }
        while (p != end_ && scanning::isDigit(*p)) ++p;
    }
    at_ = p;
    if (integral && !overflow) {
        // Non-negative integers are given as unsigned_ even when they would fit in the signed
        // type, so a caller must handle both integer types.
        if (!negative) {
            value.type = Number::Type::unsigned_;
            value.unsignedValue = magnitude;
            return true;
        }
        // The limit is 2^63, the magnitude of the lowest int64. That one value is assigned
        // directly, since its magnitude does not fit in int64 and could not be cast and then
        // negated.
        constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
        if (magnitude <= limit) {
            value.type = Number::Type::integer;
            value.integer = magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                               : -static_cast<std::int64_t>(magnitude);
            return true;
        }
    }
    // Fractions, exponents and integers beyond 64 bits read as doubles; one
    // too large for a double is an error, one too small reads as zero.
    scratch_.assign(start, p);
    // The token was copied to scratch_ because strtod needs a terminated string and the input view
    // may have none. This ends the life of an earlier view into scratch_. 18446744073709551616
    // arrives here as an integer beyond range.
    const double parsed = scanning::parseDouble(scratch_);
    if (!std::isfinite(parsed)) {
        fail();
        return false;
    }
    value.type = Number::Type::floating;
    value.floating = parsed;
    return true;
}

bool JsonScan::literal(std::string_view word)
{
    // The length is compared first, so the view made from at_ never reaches past end_. What
    // follows the word is not checked: the x of "truex" is left for next() or finish() to refuse.
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) {
        fail();
        return false;
    }
    at_ += word.size();
    return true;
}

bool JsonScan::boolean(bool& value)
{
    if (peek() != Kind::boolean) {
        fail();
        return false;
    }
    value = *at_ == 't';
    return literal(value ? "true" : "false");
}

bool JsonScan::null()
{
    if (peek() != Kind::null) {
        fail();
        return false;
    }
    return literal("null");
}

// Steps over one complete value, checking it as strictly as the readers do. In [1,{"a":2}] the
// open brackets grow to ]} and the 2 is followed by both closings, which empties `open` and ends
// the walk.
void JsonScan::skipValue()
{
    // Iterative, so that deep nesting cannot exhaust the stack: `open` holds
    // the closing bracket of every container the value is inside.
    std::string open;
    std::string_view ignored;
    while (!failed_) {
        switch (peek()) {
        case Kind::object:
            ++at_;
            skipSpace();
            // An empty object is a finished value, so `break` goes to the closing loop. Otherwise
            // the first key and colon are consumed here, and `continue` goes on to the member's
            // value.
            if (at_ != end_ && *at_ == '}') {
                ++at_;
                break;
            }
            if (!string(ignored)) return;
            skipSpace();
            if (at_ == end_ || *at_ != ':') {
                fail();
                return;
            }
            ++at_;
            open.push_back('}');
            continue;
        case Kind::array:
            ++at_;
            skipSpace();
            if (at_ != end_ && *at_ == ']') {
                ++at_;
                break;
            }
            open.push_back(']');
            continue;
        case Kind::string: (void)string(ignored); break;
        case Kind::number: {
            Number skipped;
            (void)number(skipped);
            break;
        }
        case Kind::boolean: {
            bool skipped = false;
            (void)boolean(skipped);
            break;
        }
        case Kind::null: (void)null(); break;
        case Kind::invalid: return;
        }
        // A value ended: close what ends with it, then go on to the next
        // element or member, if any.
        while (!failed_ && !open.empty()) {
            skipSpace();
            if (at_ == end_) {
                fail();
                return;
            }
            if (*at_ == open.back()) {
                ++at_;
                open.pop_back();
                continue;
            }
            if (*at_ != ',') {
                fail();
                return;
            }
            ++at_;
            // In an object the next key and colon must be consumed before the outer loop can read
            // a value. In an array the value follows at once, and peek() refuses a bracket there,
            // so "[1,]" fails.
            if (open.back() == '}') {
                if (!string(ignored)) return;
                skipSpace();
                if (at_ == end_ || *at_ != ':') {
                    fail();
                    return;
                }
                ++at_;
            }
            break;
        }
        // With no container open, the value that ended was the one asked for, and at_ stands just
        // after it.
        if (open.empty()) return;
    }
}

// Call this once the outermost value has been read. It reports earlier failures too, so its result
// covers the whole scan.
bool JsonScan::finish()
{
    if (failed_) return false;
    skipSpace();
    // A NUL byte ends the text for the document parser as well.
    if (at_ != end_ && *at_ != '\0') fail();
    return !failed_;
}

} // namespace Support
