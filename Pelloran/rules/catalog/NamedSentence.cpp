#include "Pelloran/rules/catalog/NamedSentence.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/TextDirection.h"

#include <variant>

namespace Pelloran {

namespace {

// Stands for the name while the words are filled in: the object
// replacement character, which no catalog text holds and, being no letter of
// either direction, the filling leaves as it is in every language.
constexpr std::string_view placeholder = "\xEF\xBF\xBC"; // U+FFFC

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
    return NamedSentence{filled.substr(0, at), name, filled.substr(at + placeholder.size())};
}

NamedSentence namedSentence(std::string_view key, const std::string& name)
{
    return namedSentence([key](const std::string& standIn) { return formatted(key, {standIn}); }, name);
}

} // namespace Pelloran
