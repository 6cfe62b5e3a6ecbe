/*
 * Words a drive's link by testing which of two optional texts are present, from both down to
 * neither, and adjusts each by plain text replacement before it is joined or formatted.
 */
#include "Pelloran/rules/model/LinkText.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"

#include <string_view>

namespace Pelloran {

namespace {

std::string replacedAll(std::string text, std::string_view what, std::string_view with)
{
    // The search resumes behind the inserted text, so a replacement that contains `what` is not
    // replaced again. `what` must not be empty: it would match at every position and the loop
    // would not end.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// Every space becomes a no-break space, so the link never wraps inside itself.
std::string unbroken(const std::string& text) { return replacedAll(text, " ", "\u00A0"); }

} // namespace

std::optional<std::string> linkText(const std::optional<std::string>& current,
                                    const std::optional<std::string>& supported)
{
    if (current && supported) return unbroken(*current) + " | " + unbroken(*supported);
    if (current) return unbroken(*current);
    if (supported) {
        return formatted("Supports %@", {DriveKit::LocalFormat::code(replacedAll(*supported, "PCIe ", ""))});
    }
    return std::nullopt;
}

} // namespace Pelloran
