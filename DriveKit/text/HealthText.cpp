#include "DriveKit/text/HealthText.h"

#include "DriveKit/text/DriveKitText.h"
#include "Support/Numbers.h"
#include "Support/NumberText.h"
#include "Support/TextDirection.h"
#include "Support/TextFormat.h"

#include <array>

namespace DriveKit::HealthText {

std::string bytes(std::uint64_t count, const Support::Locale& locale)
{
    const auto value = static_cast<std::uint64_t>(Support::Numbers::clampToInt64(count));
    if (value < 1000) {
        return Support::TextDirection::figureWithUnit(
            Support::formatText(texts().plural("bytecount.bytes", value), {Support::NumberText::integer(value, locale)}, locale),
            locale);
    }
    static constexpr std::array<std::string_view, 6> units{"bytecount.KB", "bytecount.MB", "bytecount.GB",
                                                           "bytecount.TB", "bytecount.PB", "bytecount.EB"};
    std::uint64_t divisor = 1000;
    std::size_t unit = 0;
    while (unit + 1 < units.size() && value / divisor >= 1000) {
        divisor *= 1000;
        ++unit;
    }
    std::string number;
    while (true) {
        if (unit == 0) {
            const std::uint64_t whole = (value + divisor / 2) / divisor;
            if (whole >= 1000) {
                divisor *= 1000;
                ++unit;
                continue;
            }
            number = Support::NumberText::integer(whole, locale);
        } else {
            const std::uint64_t tenth = divisor / 10;
            const std::uint64_t tenths = (value + tenth / 2) / tenth;
            if (tenths >= 10000 && unit + 1 < units.size()) {
                divisor *= 1000;
                ++unit;
                continue;
            }
            number = tenths % 10 == 0 ? Support::NumberText::integer(tenths / 10, locale)
                                      : Support::NumberText::decimal(static_cast<double>(tenths) / 10.0, 1, locale);
        }
        break;
    }
    return Support::TextDirection::figureWithUnit(Support::formatText(texts().text(units[unit]), {number}, locale), locale);
}

std::string speedUnit() { return texts().text("bytecount.MBps"); }

std::string count(std::uint64_t value, std::string_view singular, std::string_view plural, const Support::Locale& locale)
{
    return Support::NumberText::integer(value, locale) + " " + std::string(value == 1 ? singular : plural);
}

} // namespace DriveKit::HealthText
