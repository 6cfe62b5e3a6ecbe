#include "DriveKit/text/DriveKitText.h"

#include "Support/TextDirection.h"

std::span<const Support::CatalogData> PelloranKit_DriveKit_catalogs();

namespace DriveKit {

const Support::TextBundle& texts()
{
    // Never destroyed: the texts are wanted until the program ends, and
    // taking the read catalogs apart at exit is work for nothing.
    static const auto* bundle = new Support::TextBundle("PelloranKit_DriveKit", PelloranKit_DriveKit_catalogs());
    return *bundle;
}

std::string text(std::string_view key) { return texts().text(key); }

std::string formatted(std::string_view key, const std::vector<Support::FormatArgument>& arguments)
{
    return Support::formatText(texts().text(key), Support::TextDirection::placedInSentence(arguments));
}

std::string formattedPlural(std::string_view key, std::uint64_t n, const std::vector<Support::FormatArgument>& arguments)
{
    return Support::formatText(texts().plural(key, n), Support::TextDirection::placedInSentence(arguments));
}

std::string FailureText::localized() const { return formatted(key, arguments); }

std::string FailureText::english() const { return Support::formatText(key, arguments, Support::Locale::english()); }

std::string fixedText(std::string_view english) { return texts().fixed(english); }

} // namespace DriveKit
