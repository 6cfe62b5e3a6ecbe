/*
 * Turns byte counts, transfer rates and hours into figures with their units, ready to show. A
 * count of 1000 or more goes through `scaled`, which picks the unit and rounds, and then through
 * `inUnit`; a smaller one skips the scaling. Patterns are looked up by key in the `texts()`
 * catalog, `joinedToFigure` settles the spaces inside them, and `figureWithUnit` is applied last,
 * to the filled pattern.
 */
#include "DriveKit/text/HealthText.h"

#include "DriveKit/text/DriveKitText.h"
#include "Support/Numbers.h"
#include "Support/NumberText.h"
#include "Support/TextDirection.h"
#include "Support/TextFormat.h"

#include <array>

namespace DriveKit::HealthText {

namespace {

// The spaces a catalog may write between a figure and its unit.
constexpr std::array<std::string_view, 4> spaces{" ", "\u00A0", "\u202F", "\u2009"};
constexpr std::string_view noBreakSpace = "\u00A0";

// Gives the length in bytes, not characters, of the space that starts at `at`, or 0 when none
// does. `at` may equal the text's size but must not pass it, since `substr` would throw.
std::size_t spaceAt(std::string_view text, std::size_t at)
{
    for (const std::string_view space : spaces) {
        if (text.substr(at, space.size()) == space) return space.size();
    }
    return 0;
}

std::size_t spaceEndingAt(std::string_view text, std::size_t end)
{
    for (const std::string_view space : spaces) {
        // The size check comes first because `end - space.size()` is unsigned and would wrap near
        // the start of the text.
        if (end >= space.size() && text.substr(end - space.size(), space.size()) == space) return space.size();
    }
    return 0;
}

// A language's pattern for a count in a unit ("%@ GB", "%@ d’octets") with
// the spaces between the figure and its unit made one no-break space, so a
// line never ends between the two, whatever space the catalog wrote. A
// language that writes them together ("%@KB", "%@バイト") keeps them so.
std::string joinedToFigure(std::string_view pattern)
{
    const std::size_t figure = pattern.find("%@");
    if (figure == std::string_view::npos) return std::string(pattern);
    std::size_t before = figure;
    while (const std::size_t length = spaceEndingAt(pattern, before)) before -= length;
    std::size_t after = figure + 2;
    while (const std::size_t length = spaceAt(pattern, after)) after += length;
    std::string joined(pattern.substr(0, before));
    // A space is put back only where one was skipped and text stands beyond it; spaces at the
    // pattern's edge are dropped.
    if (before > 0 && before < figure) joined += noBreakSpace;
    joined += "%@";
    if (after < pattern.size() && after > figure + 2) joined += noBreakSpace;
    joined += pattern.substr(after);
    return joined;
}

} // namespace

namespace {

using UnitKeys = std::array<std::string_view, 6>;
constexpr UnitKeys byteUnits{"bytecount.KB", "bytecount.MB", "bytecount.GB", "bytecount.TB", "bytecount.PB", "bytecount.EB"};
constexpr UnitKeys rateUnits{"ratecount.KBps", "ratecount.MBps", "ratecount.GBps",
                             "ratecount.TBps", "ratecount.PBps", "ratecount.EBps"};

// A count of 1000 or more in the largest of the units (KB to EB) that keeps
// its figure below 1000, rounded as the byte-count style rounds.
std::string scaled(std::uint64_t value, const UnitKeys& units, const Support::Locale& locale)
{
    std::uint64_t divisor = 1000;
    std::size_t unit = 0;
    // Truncating division picks the starting unit: 999,950,000 gives 999 at MB and stops there, so
    // only the rounding below can move it up.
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
            // Half a tenth is added before dividing: 4,250,000 becomes 43 tenths, "4.3". The sum
            // cannot overflow, because both callers clamp to the signed maximum.
            const std::uint64_t tenths = (value + tenth / 2) / tenth;
            // 999,950,000 rounds to 10,000 tenths of a MB, so it is worked out again from `value`,
            // not from the rounded figure, as 10 tenths of a GB: "1 GB".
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
    return inUnit(units[unit], number, locale);
}

} // namespace

std::string bytes(std::uint64_t count, const Support::Locale& locale)
{
    const auto value = static_cast<std::uint64_t>(Support::Numbers::clampToInt64(count));
    if (value < 1000) {
        // The pattern depends on the count's plural form, which `inUnit` doesn't choose, so the
        // same joining and placing are done here.
        return Support::TextDirection::figureWithUnit(
            Support::formatText(joinedToFigure(texts().plural("bytecount.bytes", value)),
                                {Support::NumberText::integer(value, locale)}, locale),
            locale);
    }
    return scaled(value, byteUnits, locale);
}

std::string bytesPerSecond(std::uint64_t count, const Support::Locale& locale)
{
    const auto value = static_cast<std::uint64_t>(Support::Numbers::clampToInt64(count));
    if (value < 1000) return inUnit("ratecount.Bps", Support::NumberText::integer(value, locale), locale);
    return scaled(value, rateUnits, locale);
}

std::string inUnit(std::string_view unitKey, const std::string& figure, const Support::Locale& locale)
{
    return Support::TextDirection::figureWithUnit(Support::formatText(joinedToFigure(texts().text(unitKey)), {figure}, locale),
                                                  locale);
}

std::string hours(std::uint64_t count, const Support::Locale& locale)
{
    return inUnit("hourcount.h", Support::NumberText::integer(count, locale), locale);
}

std::string speedUnit() { return texts().text("bytecount.MBps"); }

std::string count(std::uint64_t value, std::string_view singular, std::string_view plural, const Support::Locale& locale)
{
    // An ordinary space, unlike the one before a unit, so a line may break between the count and
    // its noun.
    return Support::NumberText::integer(value, locale) + " " + std::string(value == 1 ? singular : plural);
}

} // namespace DriveKit::HealthText
