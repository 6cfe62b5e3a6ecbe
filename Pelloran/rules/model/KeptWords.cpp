#include "Pelloran/rules/model/KeptWords.h"

#include "DriveKit/model/LinkInfo.h"
#include "Pelloran/rules/catalog/PelloranText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <optional>

namespace Pelloran::KeptWords {

namespace {

// The key among `keys` whose text `kept` is, in any language the application
// speaks, or that `kept` is itself.
template <std::size_t count>
std::optional<std::string_view> keyOf(std::string_view kept, const std::array<std::string_view, count>& keys)
{
    for (const auto key : keys) {
        if (kept == key || kept == text(key)) return key;
    }
    const auto& bundle = texts();
    for (const auto& language : bundle.languages()) {
        for (const auto key : keys) {
            if (kept == bundle.text(key, language)) return key;
        }
    }
    return std::nullopt;
}

bool isDirectionMark(UChar32 code)
{
    return code == 0x200E || code == 0x200F || code == 0x061C || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

// The bits per second of a USB link as DriveKit::LinkInfo::usb writes it in
// any language: "USB ", the figure in any script's digits with any locale's
// decimal separator, then "Gb/s" or "Mb/s"; the direction marks and spaces
// the language put around them are passed over. None for any other text.
std::optional<std::int64_t> usbBits(std::string_view link)
{
    constexpr std::string_view term = "USB ";
    if (!link.starts_with(term)) return std::nullopt;
    std::string figure; // ASCII digits and at most one '.'
    std::string unit;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(link.data());
    const auto length = static_cast<std::int32_t>(link.size());
    for (auto at = static_cast<std::int32_t>(term.size()); at < length;) {
        UChar32 code = 0;
        U8_NEXT(bytes, at, length, code);
        if (code < 0) return std::nullopt;
        if (isDirectionMark(code) || u_isUWhiteSpace(code)) continue;
        if (!unit.empty() || code == '/' || (code < 0x80 && u_isalpha(code))) {
            if (code >= 0x80 || figure.empty()) return std::nullopt;
            unit += static_cast<char>(code);
        } else if (u_isdigit(code)) {
            figure += static_cast<char>('0' + u_charDigitValue(code));
        } else if ((code == '.' || code == ',' || code == 0x066B) && !figure.empty() &&
                   figure.find('.') == std::string::npos) {
            figure += '.';
        } else {
            return std::nullopt;
        }
    }
    std::int64_t scale = 0;
    if (unit == "Gb/s") scale = 1'000'000'000;
    if (unit == "Mb/s") scale = 1'000'000;
    if (scale == 0 || figure.empty() || figure.back() == '.' || figure.size() > 12) return std::nullopt;
    const auto point = figure.find('.');
    std::int64_t bits = std::stoll(figure.substr(0, point)) * scale;
    if (point != std::string::npos) {
        std::int64_t place = scale;
        for (const char digit : figure.substr(point + 1)) {
            place /= 10;
            bits += (digit - '0') * place;
        }
    }
    return bits;
}

// The text with its no-break spaces (U+00A0, U+202F) as plain ones.
std::string spacesAsPlain(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto rest = text.substr(at);
        const std::size_t space = rest.starts_with("\u00A0") ? 2 : rest.starts_with("\u202F") ? 3 : 0;
        plain += space > 0 ? ' ' : text[at];
        at += space > 0 ? space : 1;
    }
    return plain;
}

} // namespace

bool namesNoDrive(std::string_view model)
{
    constexpr std::array<std::string_view, 2> placeholders{"insight.model.notReported", "Not reported by the enclosure"};
    return model.empty() || model.starts_with("Not reported") || keyOf(model, placeholders).has_value();
}

std::string connectionWord(std::string_view kept)
{
    // The words DriveSummary::connectionWord takes from the catalog; the
    // others ("USB", "Thunderbolt") are the same in every language.
    constexpr std::array<std::string_view, 3> words{"Internal", "SD card", "External"};
    if (const auto key = keyOf(kept, words)) return text(*key);
    return std::string(kept);
}

std::string link(std::string_view kept)
{
    const auto bits = usbBits(kept);
    if (!bits) return std::string(kept);
    std::string made = DriveKit::LinkInfo::usb(*bits).current;
    // A link this language writes alike but for the kind of space is kept as it was.
    return spacesAsPlain(made) == spacesAsPlain(kept) ? std::string(kept) : made;
}

} // namespace Pelloran::KeptWords
