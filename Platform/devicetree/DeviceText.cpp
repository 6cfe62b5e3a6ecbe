#include "Platform/devicetree/DeviceText.h"

#include <cstdint>

namespace Platform {

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 when it is not one.
std::size_t validSequence(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t point = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    // C1 control characters (U+0080–U+009F) are dropped like the C0 ones.
    if (point >= 0x80 && point <= 0x9F) return 0;
    return length;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

std::string plainDeviceText(std::string_view raw)
{
    std::string text;
    text.reserve(raw.size());
    for (std::size_t at = 0; at < raw.size();) {
        const auto c = static_cast<std::uint8_t>(raw[at]);
        if (c < 0x80) {
            if (c >= 0x20 && c != 0x7F) text.push_back(static_cast<char>(c));
            else if (isSpace(static_cast<char>(c))) text.push_back(' ');
            ++at;
            continue;
        }
        const std::size_t length = validSequence(raw, at);
        if (length == 0) {
            // C1 controls are valid UTF-8 but are dropped; other bytes are replaced.
            const bool c1 = at + 1 < raw.size() && c == 0xC2 && static_cast<std::uint8_t>(raw[at + 1]) <= 0x9F &&
                            static_cast<std::uint8_t>(raw[at + 1]) >= 0x80;
            if (c1) {
                at += 2;
            } else {
                text += "\xEF\xBF\xBD";
                ++at;
            }
            continue;
        }
        text.append(raw.substr(at, length));
        at += length;
    }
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
