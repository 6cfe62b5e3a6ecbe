#pragma once

#include "Support/TextBundle.h"
#include "Support/TextFormat.h"

#include <string>
#include <string_view>
#include <vector>

namespace DriveKit {

// The drive library's own texts, bundle "PelloranKit_DriveKit".
const Support::TextBundle& texts();

// A text of the bundle in the current language. On this Linux computer
// (Support::Localization::wording() is `host`) a text that names the Mac
// comes out in its host rendering (docs/conventions.md, "Texts on the host").
std::string text(std::string_view key);

// A text of the bundle with its placeholders filled in the current locale.
std::string formatted(std::string_view key, const std::vector<Support::FormatArgument>& arguments);

// A plural text chosen by n, with its placeholders filled in the current locale.
std::string formattedPlural(std::string_view key, std::uint64_t n,
                            const std::vector<Support::FormatArgument>& arguments);

// A text of the bundle with its arguments, not yet filled: what a failure
// says, shown to people in their language and written to diagnostics lines
// in English.
struct FailureText {
    std::string_view key;
    std::vector<Support::FormatArgument> arguments;

    // Filled in the current language, as `formatted` fills it.
    std::string localized() const;
    // The key itself filled in English.
    std::string english() const;
};

// A fixed English text of this library's (a document's words, a failure's
// description), never translated: on this Linux computer its host rendering
// when it names the Mac, else the text itself.
std::string fixedText(std::string_view english);

} // namespace DriveKit
