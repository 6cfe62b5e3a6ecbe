/*
 * Validates, repairs, decodes and encodes UTF-8. isValid, repaired and codePoints walk the bytes
 * with the same sequenceAt, so they agree on what is well-formed. After a bad sequence the latter
 * two step over its ill-formed subpart, which is at least one byte, so the walk always moves on.
 * append is the encoder, and also writes the replacement character for repaired.
 */
#include "Support/Utf8.h"

#include <cstdint>

namespace Support::Utf8 {

namespace {

constexpr char32_t replacement = 0xFFFD;

// How many bytes of a well-formed sequence start at `at`: its length when the
// whole sequence is well-formed, else 0 with `subpart` set to the length of
// the maximal ill-formed subpart (at least 1). `point` is the code point of a
// well-formed sequence.
std::size_t sequenceAt(std::string_view bytes, std::size_t at, std::size_t& subpart, char32_t& point)
{
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests below.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(at);
    subpart = 1;
    point = lead;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80; // allowed range of the second byte
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0; // no overlong forms
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
        // A smaller second byte would encode a value below U+10000, which fits in three bytes.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0; // 80–C1 and F5–FF never start a sequence
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= bytes.size()) {
            // Input that ends early counts as one subpart: a final E2 82 becomes one replacement,
            // not two.
            subpart = k;
            return 0;
        }
        const std::uint8_t next = byte(at + k);
        const std::uint8_t min = k == 1 ? low : 0x80;
        const std::uint8_t max = k == 1 ? high : 0xBF;
        if (next < min || next > max) {
            // The offending byte is left out of the subpart and read afresh, so E2 41 gives a
            // replacement and then "A".
            subpart = k;
            return 0;
        }
        // E2 82 AC starts with 0x2, grows to 0x82 and ends as 0x20AC.
        point = (point << 6) | (next & 0x3Fu);
    }
    return length;
}

} // namespace

bool isValid(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t subpart = 0;
        char32_t point = 0;
        const std::size_t length = sequenceAt(bytes, at, subpart, point);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string repaired(std::string_view bytes)
{
    if (isValid(bytes)) return std::string(bytes);
    std::string out;
    // A replacement takes three bytes and may stand for a single bad one, so the result can
    // outgrow the input.
    out.reserve(bytes.size() + 8);
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t subpart = 0;
        char32_t point = 0;
        const std::size_t length = sequenceAt(bytes, at, subpart, point);
        if (length > 0) {
            out.append(bytes.substr(at, length));
            at += length;
        } else {
            append(out, replacement);
            at += subpart;
        }
    }
    return out;
}

std::vector<char32_t> codePoints(std::string_view bytes)
{
    std::vector<char32_t> points;
    // A code point uses at least one byte, so this is enough without regrowth.
    points.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t subpart = 0;
        char32_t point = 0;
        const std::size_t length = sequenceAt(bytes, at, subpart, point);
        points.push_back(length > 0 ? point : replacement);
        at += length > 0 ? length : subpart;
    }
    return points;
}

void append(std::string& out, char32_t c)
{
    // Checked before any byte is written, so what is appended is well-formed for whatever value
    // comes in.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = replacement;
    // The limits pick the shortest form for a value; sequenceAt would reject a longer one.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace Support::Utf8
