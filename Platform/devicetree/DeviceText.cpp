/*
 * Cleans and decodes text that comes from devices, udev and /proc. plainDeviceText makes one pass
 * over repaired UTF-8 and then trims it, and nonEmptyDeviceText adds the rule that a value with
 * nothing left counts as missing. The two escape decoders only turn escapes into bytes: an
 * incomplete or malformed escape is copied as it stands, and decoded control characters stay in,
 * so text meant for display still has to go through plainDeviceText afterwards.
 */
#include "Platform/devicetree/DeviceText.h"

#include "Support/Utf8.h"

#include <cstdint>

namespace Platform {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

std::string plainDeviceText(std::string_view raw)
{
    // Repair comes first so that the byte tests below can rely on C2 being the lead byte of a
    // two-byte character.
    const std::string decoded = Support::Utf8::repaired(raw);
    std::string text;
    text.reserve(decoded.size());
    for (std::size_t at = 0; at < decoded.size(); ++at) {
        const auto c = static_cast<std::uint8_t>(decoded[at]);
        if (c < 0x80) {
            if (c >= 0x20 && c != 0x7F) text.push_back(static_cast<char>(c));
            else if (isSpace(static_cast<char>(c))) text.push_back(' ');
            continue;
        }
        // C1 control characters (U+0080–U+009F, C2 80–C2 9F) are dropped like the C0 ones.
        if (c == 0xC2 && at + 1 < decoded.size() && static_cast<std::uint8_t>(decoded[at + 1]) <= 0x9F) {
            ++at;
            continue;
        }
        text.push_back(static_cast<char>(c));
    }
    // Tabs and line breaks are already spaces here, so testing for ' ' alone is enough. Text made
    // only of spaces ends with begin == end and gives an empty string.
    std::size_t begin = 0;
    while (begin < text.size() && text[begin] == ' ') ++begin;
    std::size_t end = text.size();
    while (end > begin && text[end - 1] == ' ') --end;
    return text.substr(begin, end - begin);
}

std::optional<std::string> nonEmptyDeviceText(const std::optional<std::string>& raw)
{
    if (!raw) return std::nullopt;
    auto text = plainDeviceText(*raw);
    if (text.empty()) return std::nullopt;
    return text;
}

std::string decodeUdevEscapes(std::string_view encoded)
{
    std::string decoded;
    decoded.reserve(encoded.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // All four characters must be present: "\x20" gives 2 * 16 + 0 = 32, a space, while "\x2"
        // at the end of the text is copied unchanged.
        if (encoded[i] == '\\' && i + 3 < encoded.size() && encoded[i + 1] == 'x') {
            const int high = hex(encoded[i + 2]);
            const int low = hex(encoded[i + 3]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 3;
                continue;
            }
        }
        decoded.push_back(encoded[i]);
    }
    return decoded;
}

std::string decodeOctalEscapes(std::string_view field)
{
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // Three octal digits reach 511, more than a byte holds. "\040" gives 4 * 8 = 32, a
            // space; "\400" gives 256 and is copied as text.
            if (value < 256) {
                text.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        text.push_back(field[i]);
    }
    return text;
}

} // namespace Platform
