// Tab through the application's window as a keyboard user does, page by page:
// every stop of the round shows where the focus is.
#include "AppFixture.h"

#include "Pelloran/KeyboardChecks.h"
#include "Pelloran/RenderChecks.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "TestSupport/TestSupport.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace AppTesting;

// Every page of the window, each Settings tab, the Health report with its
// share panel and About, in English and in Arabic (where the window mirrors):
// the sidebar's rows, the footer's logo and gear, the page itself, every ⓘ,
// tab, picker, switch, menu, checkbox and button show the focus as they hold it.
TEST(KeyboardWalk, EveryStopOfEveryPageShowsItsFocus)
{
    struct Case {
        const char* name;
        Page page;
        std::function<void(App&)> open; // a tab of the page
    };
    const auto settingsTab = [](SettingsTab tab) {
        return [tab](App& app) { app.settings()->selectTab(tab); };
    };
    const std::vector<Case> cases{
        {"Overview", Page::overview, {}},
        {"Swap", Page::swap, {}},
        {"Writes by app", Page::writes, {}},
        {"Forecast", Page::forecast, {}},
        {"History", Page::history, {}},
        {"Settings, General", Page::settings, settingsTab(SettingsTab::general)},
        {"Settings, Checking", Page::settings, settingsTab(SettingsTab::checking)},
        {"Settings, Notifications", Page::settings, settingsTab(SettingsTab::notifications)},
        {"Settings, Drives", Page::settings, settingsTab(SettingsTab::drives)},
        {"Settings, Data", Page::settings, settingsTab(SettingsTab::data)},
        {"Health data", Page::healthData, {}},
        {"Health report", Page::report, {}},
        {"About", Page::about, {}},
    };
    // Parts of a page stand in place at once: each stop is seen as it rests.
    const ScopedReducedMotion still(true);
    for (const char* locale : {"en_US", "ar_EG"}) {
        const bool arabic = std::string(locale) == "ar_EG";
        const TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection direction(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        App app(ColorScheme::light);
        app.window->resize(1100, 860);
        KeyboardChecks::showActive(*app.window);
        // The sidebar stays from page to page: its stops are looked at once.
        std::vector<QPointer<QWidget>> seen;
        for (const Case& c : cases) {
            const std::string where = std::string(locale) + ", " + c.name;
            app.window->setPage(c.page);
            settle();
            if (c.open) c.open(app);
            settle();
            EXPECT_GT(KeyboardChecks::walkTabRound(where, seen), 12) << where << ": the sidebar's rows alone are more stops";
        }
    }
}
