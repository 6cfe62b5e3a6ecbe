#include "DriveKit/text/LocalFormat.h"

#include "Support/TextDirection.h"

namespace DriveKit::LocalFormat {

namespace {

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    while (true) {
        const auto found = text.find(from, position);
        if (found == std::string_view::npos) {
            result.append(text.substr(position));
            return result;
        }
        result.append(text.substr(position, found - position));
        result.append(to);
        position = found + from.size();
    }
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

std::string percent(std::int64_t value, const Support::Locale& locale)
{
    return Support::NumberText::percent(value, locale);
}

// In a right-to-left locale the unit is isolated, so it is never drawn "C°".
std::string celsius(std::int64_t value, const Support::Locale& locale)
{
    return Support::TextDirection::figureWithUnit(Support::NumberText::integer(value, locale), "\u00B0C", locale);
}

std::string decimal(double value, int digits, const Support::Locale& locale)
{
    return Support::NumberText::decimal(value, digits, locale);
}

std::string sentences(const std::vector<std::string>& fragments)
{
    std::string result;
    for (const auto& fragment : fragments) {
        if (fragment.empty()) continue;
        if (!result.empty()) {
            const bool fullWidthEnd = endsWith(result, "\u3002") || endsWith(result, "\uFF01") || endsWith(result, "\uFF1F");
            if (!fullWidthEnd) result.push_back(' ');
        }
        result.append(fragment);
    }
    return result;
}

std::string code(std::string_view text)
{
    return "\u2066" + replaceAll(text, " \u00D7", "\u00A0\u00D7") + "\u2069";
}

std::string unbrokenRange(std::string_view text)
{
    return replaceAll(text, "\u2013", "\u2060\u2013\u2060");
}

std::string unbrokenValue(std::string_view text)
{
    std::string joined = replaceAll(unbrokenRange(text), " ", "\u00A0");
    for (const std::string_view wave : {"\u301C", "\uFF5E"}) {
        joined = replaceAll(joined, wave, "\u2060" + std::string(wave) + "\u2060");
    }
    return joined;
}

} // namespace DriveKit::LocalFormat
