/*
 * Decodes raw drive bytes to UTF-8 and cuts unwanted characters off both ends. The two public
 * trims share one template and differ only in the test they pass to it. The range helper cuts the
 * bytes first, then decodes, then trims.
 */
#include "DriveKit/smart/DeviceText.h"

#include "Support/Utf8.h"

#include <unicode/uchar.h>

namespace DriveKit {

namespace {

// Line feeds and NUL are control characters to ICU, not space separators, so they do not count
// here.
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
    const auto points = Support::Utf8::codePoints(utf8);
    std::size_t first = 0, last = points.size();
    while (first < last && drop(points[first])) ++first;
    while (last > first && drop(points[last - 1])) --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i) Support::Utf8::append(out, points[i]);
    return out;
}

} // namespace

std::string decodeDeviceText(std::span<const std::uint8_t> bytes)
{
    return Support::Utf8::repaired(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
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
    // Tested after the clamp, so `end - begin` cannot wrap: with 10 bytes, a range of 12 to 20
    // becomes 12 to 10 and gives empty text.
    if (begin >= end) return {};
    return trimWhitespace(decodeDeviceText(data.subspan(begin, end - begin)));
}

} // namespace DriveKit
