/*
 * Pins the names by which pages are known: one table takes each page in the order of allPages
 * through its raw value, its title and whether it belongs to a drive, and another runs launchPage
 * over argument lists, where the overview is the answer if neither a given page nor an exactly
 * spelled argument settles it.
 */
#include "Pelloran/views/window/Page.h"

#include <gtest/gtest.h>

using namespace Pelloran;

TEST(Page, RawValuesTitlesAndDrivePages)
{
    struct Case {
        Page page;
        const char* raw;
        const char* title;
        bool drivePage;
    };
    const std::vector<Case> cases{
        {Page::overview, "Overview", "Overview", true},
        {Page::swap, "Swap", "Swap", true},
        {Page::writes, "Writes by app", "Writes by app", true},
        {Page::forecast, "Forecast", "Forecast", true},
        {Page::history, "History", "History", true},
        {Page::healthData, "Health data", "Health data", true},
        {Page::report, "Health report", "Health report", true},
        {Page::about, "About", "About", false},
        {Page::settings, "Settings", "Settings", false},
    };
    // The loop below uses one index for both lists, so a difference in length has to end the test
    // first: a page added to allPages needs its row here, at the same position.
    ASSERT_EQ(cases.size(), allPages.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        EXPECT_EQ(allPages[index], c.page) << "declaration order";
        EXPECT_EQ(rawValue(c.page), c.raw);
        // The way back from the raw value gives an optional, so a name that is not recognised
        // fails here as well as a wrong page.
        EXPECT_EQ(pageFromRawValue(c.raw), c.page);
        EXPECT_EQ(title(c.page), c.title);
        EXPECT_EQ(isDrivePage(c.page), c.drivePage) << c.raw;
    }
}

TEST(Page, TheLaunchArgumentNamesAPageExactly)
{
    struct Case {
        const char* name;
        // A page set here beats the argument list: the last row gives the report, though its
        // arguments name Swap.
        std::optional<Page> given;
        std::vector<std::string> arguments;
        Page expected;
    };
    const std::vector<Case> cases{
        {"named exactly", std::nullopt, {"pelloran", "--page", "Health data"}, Page::healthData},
        {"lower case", std::nullopt, {"pelloran", "--page", "health data"}, Page::overview},
        {"run together", std::nullopt, {"pelloran", "--page", "HealthData"}, Page::overview},
        {"flag last", std::nullopt, {"pelloran", "--page"}, Page::overview},
        {"no flag", std::nullopt, {"pelloran"}, Page::overview},
        {"about by raw value", std::nullopt, {"pelloran", "--page", "About"}, Page::about},
        {"a given page wins", Page::report, {"pelloran", "--page", "Swap"}, Page::report},
    };
    for (const Case& c : cases) EXPECT_EQ(launchPage(c.given, c.arguments), c.expected) << c.name;
    EXPECT_FALSE(pageFromRawValue("about")) << "case matters";
    EXPECT_FALSE(pageFromRawValue(""));
}
