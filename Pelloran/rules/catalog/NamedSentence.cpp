#include "Pelloran/rules/catalog/NamedSentence.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/TextDirection.h"

#include <variant>

namespace Pelloran {

namespace {

// Stands for the name while the words are filled in: the object
// replacement character, which no catalog text holds.
constexpr std::string_view placeholder = "\xEF\xBF\xBC"; // U+FFFC

// The isolate a right-to-left language's filling sets around the stand-in, as
// it sets one around any text that is not its own words. The name is placed
// when it is shown (`with`), by what the name itself holds, so the words keep
// no isolate of their own around it: one isolate, never two.
constexpr std::string_view isolateOpeners[] = {"\u2066", "\u2067", "\u2068"};
constexpr std::string_view popIsolate = "\u2069";

} // namespace

NamedSentence NamedSentence::words(std::string text) { return NamedSentence{std::move(text), {}, {}}; }

std::string NamedSentence::with(std::string_view shownName) const
{
    if (shownName.empty()) return before + after;
    const auto placed = Support::TextDirection::placedInSentence({std::string(shownName)});
    return before + std::get<std::string>(placed.front()) + after;
}

NamedSentence namedSentence(const std::function<std::string(const std::string& name)>& fill, const std::string& name)
{
    const std::string filled = fill(std::string(placeholder));
    const auto at = filled.find(placeholder);
    // A text that leaves its name out (none of ours does) is all words.
    if (at == std::string::npos) return NamedSentence::words(filled);
    std::string before = filled.substr(0, at);
    std::string after = filled.substr(at + placeholder.size());
    if (after.starts_with(popIsolate)) {
        for (const std::string_view opener : isolateOpeners) {
            if (!before.ends_with(opener)) continue;
            before.erase(before.size() - opener.size());
            after.erase(0, popIsolate.size());
            break;
        }
    }
    return NamedSentence{std::move(before), name, std::move(after)};
}

NamedSentence namedSentence(std::string_view key, const std::string& name)
{
    return namedSentence([key](const std::string& standIn) { return formatted(key, {standIn}); }, name);
}

} // namespace Pelloran
