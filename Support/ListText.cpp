/*
 * Joins words into one "and" list through ICU's list formatter for the given locale. The two
 * public functions differ just in the width they pass to the shared helper, which converts the
 * UTF-8 items to ICU strings, formats them and converts the result back.
 */
#include "Support/ListText.h"

#include <unicode/listformatter.h>
#include <unicode/unistr.h>

#include <memory>

namespace Support::ListText {

namespace {

std::string andList(const std::vector<std::string>& items, const Locale& locale, UListFormatterWidth width)
{
    if (items.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(
        icu::Locale(locale.identifier.c_str()), ULISTFMT_TYPE_AND, width, status));
    std::vector<icu::UnicodeString> words;
    words.reserve(items.size());
    for (const auto& item : items) words.push_back(icu::UnicodeString::fromUTF8(item));
    icu::UnicodeString joined;
    // Creation and formatting report through the same status, so the test below catches a failure
    // of either and whatever `joined` holds is then dropped.
    if (formatter && U_SUCCESS(status)) {
        formatter->format(words.data(), static_cast<int32_t>(words.size()), joined, status);
    }
    if (!formatter || U_FAILURE(status)) {
        // Without the locale's patterns the English narrow form is the plainest.
        std::string fallback;
        // The items "a", "b", "c" give "a, b, c".
        for (const auto& item : items) fallback += (fallback.empty() ? "" : ", ") + item;
        return fallback;
    }
    std::string result;
    joined.toUTF8String(result);
    return result;
}

} // namespace

std::string narrowAnd(const std::vector<std::string>& items, const Locale& locale)
{
    return andList(items, locale, ULISTFMT_WIDTH_NARROW);
}

std::string standardAnd(const std::vector<std::string>& items, const Locale& locale)
{
    return andList(items, locale, ULISTFMT_WIDTH_WIDE);
}

} // namespace Support::ListText
