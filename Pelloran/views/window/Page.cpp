/*
 * Ties each page to one fixed English string and picks the page a window opens on. That string
 * does three jobs: it is matched against the launch argument, serves as the text key for every
 * title but About's, and is what the search below compares. Rewording one therefore changes all
 * the uses it has.
 */
#include "Pelloran/views/window/Page.h"

#include "Pelloran/rules/catalog/PelloranText.h"

namespace Pelloran {

std::string_view rawValue(Page page)
{
    switch (page) {
    case Page::overview: return "Overview";
    case Page::swap: return "Swap";
    case Page::writes: return "Writes by app";
    case Page::forecast: return "Forecast";
    case Page::history: return "History";
    case Page::healthData: return "Health data";
    case Page::report: return "Health report";
    case Page::about: return "About";
    case Page::settings: return "Settings";
    }
    // Reached only by a value outside the enumerators; every named page returns above.
    return "Overview";
}

std::optional<Page> pageFromRawValue(std::string_view text)
{
    for (const Page page : allPages) {
        if (rawValue(page) == text) return page;
    }
    return std::nullopt;
}

std::string title(Page page)
{
    // "About" alone is ambiguous for translators, so it has a key of its own.
    if (page == Page::about) return text("page.about");
    return text(rawValue(page));
}

bool isDrivePage(Page page) { return page != Page::about && page != Page::settings; }

Page launchPage(std::optional<Page> given, const std::vector<std::string>& arguments)
{
    if (given) return *given;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        if (arguments[index] != "--page") continue;
        // A trailing "--page" or an unknown name falls through to the overview: "--page Nope
        // --page Swap" opens the overview, not Swap.
        if (index + 1 < arguments.size()) {
            if (const auto named = pageFromRawValue(arguments[index + 1])) return *named;
        }
        break; // the first "--page" decides
    }
    return Page::overview;
}

} // namespace Pelloran
