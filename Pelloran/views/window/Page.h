#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// The main window's pages. The raw value is the English title and is what
// the "--page" launch argument names.
enum class Page { overview, swap, writes, forecast, history, healthData, report, about, settings };

inline constexpr std::array<Page, 9> allPages{Page::overview, Page::swap,       Page::writes,
                                              Page::forecast, Page::history,    Page::healthData,
                                              Page::report,   Page::about,      Page::settings};

std::string_view rawValue(Page page);
// The page whose raw value is exactly the text (case-sensitive); none otherwise.
std::optional<Page> pageFromRawValue(std::string_view text);
// The localised title.
std::string title(Page page);
// Whether the page belongs to a drive (all but About and Settings).
bool isDrivePage(Page page);

// The page a new main window opens on: the given one; else the page named
// right after "--page" in the launch arguments; else the overview.
Page launchPage(std::optional<Page> given, const std::vector<std::string>& arguments);

} // namespace Pelloran
