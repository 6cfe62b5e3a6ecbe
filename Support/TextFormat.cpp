/*
 * Expands a printf-like text in one pass from left to right. Literal stretches are copied,
 * readPlaceholder parses what follows a '%', and render turns the chosen argument into text.
 * Output is not scanned again, so a '%' that arrives inside an argument stays plain text. Parsing
 * knows nothing of the arguments; formatText pairs the two and falls back to copying characters
 * when either is lacking.
 */
#include "Support/TextFormat.h"

#include "Support/NumberText.h"

#include <fmt/format.h>

namespace Support {

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The conversion keeps no length modifier and folds 'i' into 'd', because the argument's own
// variant type already settles its width and sign.
struct Placeholder {
    std::size_t length = 0;             // characters from '%' through the conversion
    std::optional<std::size_t> position; // 1-based positional index
    std::optional<int> precision;
    char conversion = 0; // '@', 'd', 'u', 'f', '%'
};

// The view may run on past the placeholder to the end of the format; `length` tells the caller
// where to resume. "%2$.1f of" gives position 2, precision 1, conversion 'f' and length 6.
std::optional<Placeholder> readPlaceholder(std::string_view text)
{
    // text starts with '%'
    Placeholder placeholder;
    std::size_t i = 1;
    if (i < text.size() && text[i] == '%') {
        placeholder.length = 2;
        placeholder.conversion = '%';
        return placeholder;
    }
    // Positional index "N$"
    std::size_t j = i;
    // The bound of 1000 stops the loop at 9999 at most, so a long run of digits cannot overflow.
    std::size_t number = 0;
    while (j < text.size() && isAsciiDigit(text[j]) && number < 1000) number = number * 10 + static_cast<std::size_t>(text[j++] - '0');
    // Digits without a '$' leave `i` on the first digit, so a width such as "%5d" ends in the
    // switch's default and is not a placeholder.
    if (j > i && j < text.size() && text[j] == '$' && number > 0) {
        placeholder.position = number;
        i = j + 1;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        int precision = 0;
        const std::size_t start = i;
        while (i < text.size() && isAsciiDigit(text[i]) && precision < 100) precision = precision * 10 + (text[i++] - '0');
        if (i == start) return std::nullopt;
        placeholder.precision = precision;
    }
    if (i < text.size() && text[i] == '@') {
        placeholder.conversion = '@';
        placeholder.length = i + 1;
        return placeholder;
    }
    // Length modifiers: l, ll
    std::size_t l = 0;
    while (i < text.size() && text[i] == 'l' && l < 2) {
        ++i;
        ++l;
    }
    if (i >= text.size()) return std::nullopt;
    switch (text[i]) {
    case 'd':
    case 'i': placeholder.conversion = 'd'; break;
    case 'u': placeholder.conversion = 'u'; break;
    case 'f':
        // "%lf" is not accepted; 'l' goes with the integer conversions only.
        if (l > 0) return std::nullopt;
        placeholder.conversion = 'f';
        break;
    default: return std::nullopt;
    }
    placeholder.length = i + 1;
    return placeholder;
}

// The argument's type decides before the conversion does: a string is inserted even under %d, and
// a double under %d is written as a decimal with six places.
std::string render(const Placeholder& placeholder, const FormatArgument& argument, const Locale& locale)
{
    return std::visit(
        [&](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return value;
            } else if constexpr (std::is_same_v<T, double>) {
                // Shortest digits that read back as the same double, without the locale's
                // separators.
                if (placeholder.conversion == '@') return fmt::format("{}", value);
                return NumberText::decimal(value, placeholder.precision.value_or(6), locale);
            } else {
                if (placeholder.conversion == 'f') {
                    return NumberText::decimal(static_cast<double>(value), placeholder.precision.value_or(6), locale);
                }
                // %@ of a number is its plain digits, as an object's description would be.
                if (placeholder.conversion == '@') return std::to_string(value);
                return NumberText::integer(value, locale);
            }
        },
        argument);
}

} // namespace

std::string formatText(std::string_view format, const std::vector<FormatArgument>& arguments, const Locale& locale)
{
    std::string result;
    result.reserve(format.size() + 16);
    std::size_t next = 0; // index of the next sequential argument
    std::size_t i = 0;
    while (i < format.size()) {
        const auto percent = format.find('%', i);
        if (percent == std::string_view::npos) {
            result.append(format.substr(i));
            break;
        }
        result.append(format.substr(i, percent - i));
        const auto placeholder = readPlaceholder(format.substr(percent));
        if (!placeholder) {
            // Only the '%' is consumed, so the characters after it are scanned as usual: in "100%
            // of %@" the first '%' stays and the second is still filled.
            result.push_back('%');
            i = percent + 1;
            continue;
        }
        const auto written = format.substr(percent, placeholder->length);
        i = percent + placeholder->length;
        if (placeholder->conversion == '%') {
            result.push_back('%');
            continue;
        }
        // Positional placeholders leave `next` alone: with arguments a and b, "%2$@ %@" gives "b
        // a".
        const std::size_t index = placeholder->position ? *placeholder->position - 1 : next++;
        if (index >= arguments.size()) {
            result.append(written);
            continue;
        }
        result.append(render(*placeholder, arguments[index], locale));
    }
    return result;
}

std::string formatText(std::string_view format, const std::vector<FormatArgument>& arguments)
{
    return formatText(format, arguments, Locale::current());
}

} // namespace Support
