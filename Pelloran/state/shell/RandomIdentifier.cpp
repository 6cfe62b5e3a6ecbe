/*
 * Builds a version 4 UUID: fills 16 bytes with random data, overwrites the six fixed bits, then
 * prints each byte as two hex digits.
 */
#include "Pelloran/state/shell/RandomIdentifier.h"

#include <array>
#include <cstdint>
#include <random>
#include <sys/random.h>

namespace Pelloran {

std::string randomUUID()
{
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // The kernel may hand over fewer bytes than asked, so each pass requests only what is still
    // missing.
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled < bytes.size()) {
        // getrandom cannot fail once the kernel's pool is ready; this is only a fallback.
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device());
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    // Keeps the low six bits: 0xFF becomes 0xBF, so this digit is always 8, 9, A or B.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}

} // namespace Pelloran
