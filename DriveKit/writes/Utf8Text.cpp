#include "DriveKit/writes/Utf8Text.h"

#include <cstdint>

namespace DriveKit::Utf8Text {

namespace {

// How many bytes of a well-formed sequence start at `at`: its length when the
// whole sequence is well-formed, else 0 with `subpart` set to the length of
// the maximal ill-formed subpart (at least 1).
std::size_t sequenceAt(std::string_view bytes, std::size_t at, std::size_t& subpart)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(at);
    subpart = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= bytes.size()) {
            subpart = k;
            return 0;
        }
        const std::uint8_t next = byte(at + k);
        const std::uint8_t min = k == 1 ? low : 0x80;
        const std::uint8_t max = k == 1 ? high : 0xBF;
        if (next < min || next > max) {
            subpart = k;
            return 0;
        }
    }
    return length;
}

} // namespace

bool isValid(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t subpart = 0;
        const std::size_t length = sequenceAt(bytes, at, subpart);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string repaired(std::string_view bytes)
{
    if (isValid(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t subpart = 0;
        const std::size_t length = sequenceAt(bytes, at, subpart);
        if (length > 0) {
            out.append(bytes.substr(at, length));
            at += length;
        } else {
            out.append("\xEF\xBF\xBD");
            at += subpart;
        }
    }
    return out;
}

} // namespace DriveKit::Utf8Text
