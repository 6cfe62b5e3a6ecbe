/*
 * Works out a drive's supported and negotiated SATA generations from two identify words, and names
 * a generation for display. fromIdentify() only picks the words out of the page; fromWords() holds
 * the rules, and gives nothing when neither generation can be read.
 */
#include "DriveKit/model/SATALink.h"

#include "DriveKit/text/LocalFormat.h"
#include "Support/TextDirection.h"

namespace DriveKit {

std::optional<SATALink::Speed> sataSpeedFromRawValue(int rawValue)
{
    if (rawValue >= 1 && rawValue <= 3) return static_cast<SATALink::Speed>(rawValue);
    return std::nullopt;
}

std::optional<SATALink> SATALink::fromWords(std::uint16_t word76, std::uint16_t word77)
{
    // 0 and 0xFFFF mean the word is not reported; bit 0 set marks a device that is not SATA.
    if (word76 == 0 || word76 == 0xFFFF || (word76 & 0x1) != 0) return std::nullopt;

    std::optional<Speed> supported;
    // Any bit set in 4 to 7 leaves `supported` absent. Otherwise the highest flag wins: 0x000E has
    // all three set and gives gen3.
    if ((word76 & 0xF0) == 0) {
        if (word76 & 0x8) supported = Speed::gen3;
        else if (word76 & 0x4) supported = Speed::gen2;
        else if (word76 & 0x2) supported = Speed::gen1;
    }

    std::optional<Speed> current;
    // Bits 1 to 3 hold the number: 0x0004 gives 2, so gen2. Zero or a number above 3 leaves
    // `current` absent.
    if ((word77 & 0x1) == 0) current = sataSpeedFromRawValue((word77 >> 1) & 0x7);

    if (current) {
        // A negotiated speed above the supported one means the words contradict each other, so
        // both are discarded.
        if (supported && *current > *supported) return std::nullopt;
        return SATALink{current, supported};
    }
    if (supported) return SATALink{std::nullopt, supported};
    return std::nullopt;
}

std::optional<SATALink> SATALink::fromIdentify(std::span<const std::uint8_t> identify)
{
    if (identify.size() < 512) return std::nullopt;
    const auto word = [&](std::size_t index) {
        // Words are stored low byte first; word 76 is bytes 152 and 153.
        return static_cast<std::uint16_t>(identify[index * 2] | (identify[index * 2 + 1] << 8));
    };
    return fromWords(word(76), word(77));
}

std::string sataSpeedName(SATALink::Speed speed, const Support::Locale& locale)
{
    const auto gigabits = [&](double figure, int digits) {
        return "SATA " + Support::TextDirection::figureWithUnit(LocalFormat::decimal(figure, digits, locale), "Gb/s", locale);
    };
    switch (speed) {
    case SATALink::Speed::gen1: return gigabits(1.5, 1);
    case SATALink::Speed::gen2: return gigabits(3.0, 0);
    case SATALink::Speed::gen3: return gigabits(6.0, 0);
    }
    return {};
}

} // namespace DriveKit
