/*
 * Writes numbers as text in a locale's conventions through ICU and reads a written count back.
 * Each writing function picks a style, takes the matching formatter from one mutex-guarded cache
 * shared by the process, and falls back to plain `std::to_string` digits when ICU reports a
 * formatting error. `countValue` goes the other way without a locale: it judges characters by
 * their Unicode category, so it needs neither the cache nor the language the text was written in.
 */
#include "Support/NumberText.h"

#include <unicode/numberformatter.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

namespace Support::NumberText {

namespace {

using icu::number::LocalizedNumberFormatter;
using icu::number::NumberFormatter;
using icu::number::Precision;

// The numeric value of a style becomes part of the cache key, and each style needs its own case in
// `formatter`, which dereferences the slot after the switch.
enum class Style { integer, ungroupedInteger, percent, fractionPercent, decimal };

// Formatters are costly to make and safe to share: one per locale, style and digit count.
const LocalizedNumberFormatter& formatter(const Locale& locale, Style style, int digits)
{
    // The returned reference outlives the lock. That holds because entries are never erased or
    // replaced once filled, and each formatter sits in its own heap allocation, which later
    // insertions do not move.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<LocalizedNumberFormatter>> cache;
    // Two decimals in "de" give the key "de|4|2". Styles without a digit count pass 0, so they
    // take one entry per locale.
    const std::string key = locale.identifier + '|' + std::to_string(static_cast<int>(style)) + '|' + std::to_string(digits);
    std::lock_guard lock(mutex);
    auto& slot = cache[key];
    // A new key starts with a null slot, which is filled under the lock, so two threads cannot
    // build the same formatter twice. If building throws, the slot stays null and the next call
    // tries again.
    if (!slot) {
        auto base = NumberFormatter::withLocale(icu::Locale(locale.identifier.c_str()));
        switch (style) {
        case Style::integer: slot = std::make_unique<LocalizedNumberFormatter>(base.precision(Precision::integer())); break;
        case Style::ungroupedInteger:
            slot = std::make_unique<LocalizedNumberFormatter>(
                base.precision(Precision::integer()).grouping(UNUM_GROUPING_OFF));
            break;
        case Style::percent:
            slot = std::make_unique<LocalizedNumberFormatter>(
                base.unit(icu::NoUnit::percent()).precision(Precision::integer()));
            break;
        case Style::fractionPercent:
            slot = std::make_unique<LocalizedNumberFormatter>(
                base.unit(icu::NoUnit::percent()).precision(Precision::fixedFraction(digits)).roundingMode(UNUM_ROUND_HALFEVEN));
            break;
        // Ties go to the even neighbour: with no fraction digits 2.5 is written as 2 and 3.5 as 4.
        case Style::decimal:
            slot = std::make_unique<LocalizedNumberFormatter>(
                base.precision(Precision::fixedFraction(digits)).roundingMode(UNUM_ROUND_HALFEVEN));
            break;
        }
    }
    return *slot;
}

std::string toUtf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

std::string integer(std::int64_t value, const Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = formatter(locale, Style::integer, 0).formatInt(value, status);
    if (U_FAILURE(status)) return std::to_string(value);
    return toUtf8(formatted.toString(status));
}

std::string integer(std::uint64_t value, const Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::string digits = std::to_string(value);
    // `formatInt` takes a signed 64-bit value, so counts above 9223372036854775807 would turn
    // negative there. Passing the decimal digits as text keeps the whole unsigned range.
    auto formatted = formatter(locale, Style::integer, 0).formatDecimal(digits.c_str(), status);
    if (U_FAILURE(status)) return digits;
    return toUtf8(formatted.toString(status));
}

std::string ungroupedInteger(std::int64_t value, const Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = formatter(locale, Style::ungroupedInteger, 0).formatInt(value, status);
    if (U_FAILURE(status)) return std::to_string(value);
    return toUtf8(formatted.toString(status));
}

std::string percent(std::int64_t value, const Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = formatter(locale, Style::percent, 0).formatInt(value, status);
    if (U_FAILURE(status)) return std::to_string(value) + "%";
    return toUtf8(formatted.toString(status));
}

std::string fractionPercent(double value, int digits, const Locale& locale)
{
    // The precision is kept within 0 to 20, so -1 becomes 0 and 25 becomes 20. Clamping before the
    // lookup also limits each locale to 21 cache entries for this style.
    digits = std::clamp(digits, 0, 20);
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = formatter(locale, Style::fractionPercent, digits).formatDouble(value, status);
    if (U_FAILURE(status)) return std::to_string(value) + "%";
    return toUtf8(formatted.toString(status));
}

std::string decimal(double value, int digits, const Locale& locale)
{
    digits = std::clamp(digits, 0, 20);
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = formatter(locale, Style::decimal, digits).formatDouble(value, status);
    if (U_FAILURE(status)) return std::to_string(value);
    return toUtf8(formatted.toString(status));
}

std::optional<std::uint64_t> countValue(std::string_view text)
{
    // Only one plus is dropped; a second one, or a minus, is refused in the loop because no digit
    // stands before it.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // `U8_NEXT` works with 32-bit offsets, so a longer text is refused before its size is
    // narrowed.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    const auto length = static_cast<std::int32_t>(text.size());
    std::uint64_t value = 0;
    bool afterDigit = false; // the last character was a digit
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        // `U8_NEXT` yields a negative code for ill-formed UTF-8.
        if (c < 0) return std::nullopt;
        if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
            const auto digit = static_cast<std::uint64_t>(u_charDigitValue(c));
            // Tested before multiplying, so the value never wraps. At 1844674407370955161 a next
            // digit of 5 still fits and gives the largest 64-bit value, while 6 lowers the limit
            // to 1844674407370955160 and is refused.
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
            value = value * 10 + digit;
            afterDigit = true;
            continue;
        }
        const auto type = u_charType(c);
        // Final punctuation admits the right single quotation mark used for grouping in Swiss
        // formats, and space separators include the no-break and narrow no-break spaces.
        const bool grouping = type == U_OTHER_PUNCTUATION || type == U_FINAL_PUNCTUATION || type == U_SPACE_SEPARATOR;
        // Requiring a digit just before the mark refuses ",1" and "1,,2". The length of a group is
        // not checked, so "1,23" reads as 123.
        if (!grouping || !afterDigit) return std::nullopt;
        afterDigit = false;
    }
    // Refuses an empty text, a lone "+" and a text that ends in a grouping mark, such as "1,".
    if (!afterDigit) return std::nullopt;
    return value;
}

} // namespace Support::NumberText
