#include "DriveKit/smart/DeviceText.h"

#include <unicode/uchar.h>

#include <vector>

namespace DriveKit {

namespace {

void appendCodePoint(std::string& out, char32_t c)
{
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

constexpr char32_t replacement = 0xFFFD;

// Decodes well-formed UTF-8 into code points; the input is already valid
// (it came out of decodeDeviceText or from our own literals).
std::vector<char32_t> codePoints(std::string_view utf8)
{
    std::vector<char32_t> points;
    const std::string decoded =
        decodeDeviceText({reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()});
    std::size_t i = 0;
    while (i < decoded.size()) {
        const auto lead = static_cast<std::uint8_t>(decoded[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1Fu) : length == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<std::uint8_t>(decoded[i + k]) & 0x3Fu);
        points.push_back(c);
        i += length;
    }
    return points;
}

bool isWhitespace(char32_t c)
{
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isControl(char32_t c)
{
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

template <class Drop>
std::string trim(std::string_view utf8, Drop drop)
{
    const auto points = codePoints(utf8);
    std::size_t first = 0, last = points.size();
    while (first < last && drop(points[first])) ++first;
    while (last > first && drop(points[last - 1])) --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i) appendCodePoint(out, points[i]);
    return out;
}

} // namespace

std::string decodeDeviceText(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        std::uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0Fu;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07u;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            appendCodePoint(out, replacement); // 80-C1 and F5-FF never start a sequence
            ++i;
            continue;
        }
        std::size_t k = 1;
        for (; k < length; ++k) {
            if (i + k >= n) break;
            const std::uint8_t next = bytes[i + k];
            const std::uint8_t lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
            if (next < lo || next > hi) break;
            c = (c << 6) | (next & 0x3Fu);
        }
        if (k == length) {
            appendCodePoint(out, c);
            i += length;
        } else {
            appendCodePoint(out, replacement); // the maximal valid prefix is one replacement
            i += k;
        }
    }
    return out;
}

std::string trimWhitespace(std::string_view utf8)
{
    return trim(utf8, isWhitespace);
}

std::string trimWhitespaceAndControls(std::string_view utf8)
{
    return trim(utf8, [](char32_t c) { return isWhitespace(c) || isControl(c); });
}

std::string trimmedText(std::span<const std::uint8_t> data, std::size_t begin, std::size_t end)
{
    if (end > data.size()) end = data.size();
    if (begin >= end) return {};
    return trimWhitespace(decodeDeviceText(data.subspan(begin, end - begin)));
}

} // namespace DriveKit
