/*
 * Takes the rotation kind and the ATA model name out of raw SCSI page bytes. Both parsers first
 * check the length and the page code in byte 1, then read fields at fixed offsets, and report
 * nothing usable as an ordinary result instead of an error.
 */
#include "Platform/devicetree/ScsiVpdPages.h"

#include "Support/BigEndian.h"

#include <cstdint>

namespace Platform::ScsiVpdPages {

namespace {

// The cast matters where char is signed: B1h would otherwise read as a negative number and never
// equal 0xB1.
std::uint8_t byteAt(std::string_view page, std::size_t at) { return static_cast<std::uint8_t>(page[at]); }

} // namespace

MediumRotation mediumRotation(std::string_view page)
{
    if (page.size() < 6 || byteAt(page, 1) != 0xB1) return MediumRotation::notReported;
    const auto pageLength = Support::BigEndian::read(page.substr(2, 2));
    // The length counts the bytes after the four-byte header, so the rate in bytes 4 and 5 needs
    // at least 2.
    if (pageLength < 2) return MediumRotation::notReported;
    const auto rate = Support::BigEndian::read(page.substr(4, 2));
    if (rate == 1) return MediumRotation::solidState;
    if (rate >= 0x0401 && rate <= 0xFFFE) return MediumRotation::rotating;
    return MediumRotation::notReported;
}

std::optional<std::string> ataModel(std::string_view page)
{
    constexpr std::size_t identifyOffset = 60;
    constexpr std::size_t identifyBytes = 512;
    if (page.size() < identifyOffset + identifyBytes || byteAt(page, 1) != 0x89) return std::nullopt;
    const std::string_view identify = page.substr(identifyOffset, identifyBytes);
    // Word 255: signature A5h in its low byte, then a checksum making all 512 bytes sum to 0.
    if (byteAt(identify, 510) == 0xA5) {
        // Only data carrying the signature is summed; without it the model is read with no
        // checksum test.
        unsigned sum = 0;
        for (std::size_t i = 0; i < identifyBytes; ++i) sum += byteAt(identify, i);
        if ((sum & 0xFF) != 0) return std::nullopt;
    }
    std::string model;
    for (std::size_t word = 27; word <= 46; ++word) {
        // Word 27 is bytes 54 and 55. "AB" is stored as B, A, so the odd byte comes first.
        const char high = identify[word * 2 + 1];
        const char low = identify[word * 2];
        for (const char c : {high, low}) {
            if (c == '\0') continue;
            // Bytes from 80h up fail either way: they are below 0x20 where char is signed and
            // above 0x7E where it is not.
            if (c < 0x20 || c > 0x7E) return std::nullopt;
            model.push_back(c);
        }
    }
    const auto begin = model.find_first_not_of(' ');
    if (begin == std::string::npos) return std::nullopt;
    const auto end = model.find_last_not_of(' ');
    return model.substr(begin, end - begin + 1);
}

} // namespace Platform::ScsiVpdPages
