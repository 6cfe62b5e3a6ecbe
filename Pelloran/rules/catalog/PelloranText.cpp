/*
 * Looks texts up in one bundle, built on first use from the catalogs, and fills their
 * placeholders. Arguments pass through placedInSentence before they are filled in, so a name keeps
 * its own reading direction inside the sentence.
 */
#include "Pelloran/rules/catalog/PelloranText.h"

#include "Support/TextDirection.h"

std::span<const Support::CatalogData> Pelloran_catalogs();

namespace Pelloran {

const Support::TextBundle& texts()
{
    static const Support::TextBundle bundle("Pelloran", Pelloran_catalogs());
    return bundle;
}

std::string text(std::string_view key) { return texts().text(key); }

std::string formatted(std::string_view key, const std::vector<Support::FormatArgument>& arguments)
{
    return Support::formatText(texts().text(key), Support::TextDirection::placedInSentence(arguments));
}

std::string formattedFigure(std::string_view key, const std::vector<Support::FormatArgument>& arguments)
{
    return Support::TextDirection::figureWithUnit(formatted(key, arguments), Support::Locale::current());
}

// n only chooses the plural form and is not filled in; a text that shows the number needs it among
// the arguments too.
std::string formattedPlural(std::string_view key, std::uint64_t n, const std::vector<Support::FormatArgument>& arguments)
{
    return Support::formatText(texts().plural(key, n), Support::TextDirection::placedInSentence(arguments));
}

} // namespace Pelloran
