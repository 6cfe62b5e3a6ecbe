#pragma once

#include "Support/TextBundle.h"
#include "Support/TextFormat.h"

#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// The application's own texts, bundle "Pelloran".
const Support::TextBundle& texts();

// A text of the bundle in the current language. On this Linux computer
// (Support::Localization::wording() is `host`) a text that names the Mac
// comes out in its host rendering (docs/conventions.md, "Texts on the host").
std::string text(std::string_view key);

// A text of the bundle with its placeholders filled in the current locale.
std::string formatted(std::string_view key, const std::vector<Support::FormatArgument>& arguments);

// A text of the bundle that writes a figure with its unit, with or without a
// term beside it ("%@ MB/s", "Peak %lld MB/s", "average %@ MB/s"): filled as
// `formatted` fills it and read by the one rule for a figure with its unit
// (Support::TextDirection::figureWithUnit), so in a right-to-left language it
// reads the same in any paragraph, the figure before its unit.
std::string formattedFigure(std::string_view key, const std::vector<Support::FormatArgument>& arguments);

// A plural text chosen by n, with its placeholders filled in the current locale.
std::string formattedPlural(std::string_view key, std::uint64_t n,
                            const std::vector<Support::FormatArgument>& arguments);

} // namespace Pelloran
