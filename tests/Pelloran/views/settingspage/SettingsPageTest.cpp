/*
 * Checks that the Settings page's controls and the state behind them agree in both directions: a
 * click or key press must reach the preferences, login item, permission or updater, and a change
 * made there must show on the page. Each test sets up a Fixture first, because the page is built
 * from fixture.services(), then opens a tab, finds a control by name and acts on it. Results are
 * read from the fixture's preferences, its recorded requests and alerts, or a settings file opened
 * anew. Tests that run a table of cases build a fresh fixture and page for each case, so no stored
 * value carries over to the next.
 */
#include "Pelloran/views/settingspage/SettingsPage.h"

#include "Pelloran/rules/model/CommonWording.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/shell/Updater.h"
#include "Pelloran/views/kit/NoticeCallout.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/settings/SettingsControls.h"

#include "Platform/defaults/UserDefaults.h"
#include "Platform/dock/RecordingDock.h"
#include "Platform/updates/SimulatedUpdateFramework.h"
#include "TestSupport/TestSupport.h"

#include "Pelloran/KeyboardChecks.h"
#include "Pelloran/RenderChecks.h"
#include "SettingsPageFixture.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace Pelloran;
using namespace SettingsPageFixture;
using Platform::NotificationAuthorization;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;

TEST(SettingsPage, PickersWriteTheirSettingAndFollowIt)
{
    // One picker and a round trip in both directions. The segment counts from 0, while the shown
    // value is the one the picker reports for the setting, not a position: the score picker's
    // segment 1 stores 0, and after the setting is turned on again it shows 1.
    struct Case {
        SettingsTab tab;
        std::string control;
        int segment;                                // clicked
        std::function<std::int64_t(Prefs&)> read;   // the setting after the click
        std::int64_t expected;
        std::function<void(Prefs&)> changeElsewhere; // then the setting changes outside the page…
        std::optional<int> shown;                   // …and the picker shows this
    };
    // The check interval is the odd one out: 15 minutes, set from elsewhere, matches no segment,
    // so the picker must show no selection instead of a near one. The other four are set to a
    // value they offer and must show it.
    const std::vector<Case> cases{
        {SettingsTab::general, "appearance", 1, [](Prefs& p) { return std::int64_t(p.appearance()); },
         std::int64_t(Prefs::Appearance::void_), [](Prefs& p) { p.setAppearance(Prefs::Appearance::lab); }, 2},
        {SettingsTab::general, "menuBarShowsScore", 1, [](Prefs& p) { return std::int64_t(p.menuBarShowsScore()); }, 0,
         [](Prefs& p) { p.setMenuBarShowsScore(true); }, 1},
        {SettingsTab::checking, "checkMinutes", 3, [](Prefs& p) { return p.checkMinutes(); }, 60,
         [](Prefs& p) { p.setCheckMinutes(15); }, std::nullopt},
        {SettingsTab::notifications, "lowSpacePercent", 3, [](Prefs& p) { return p.lowSpacePercent(); }, 20,
         [](Prefs& p) { p.setLowSpacePercent(5); }, 5},
        {SettingsTab::data, "keepDays", 0, [](Prefs& p) { return p.keepDays(); }, 30,
         [](Prefs& p) { p.setKeepDays(90); }, 90},
    };
    for (const auto& testCase : cases) {
        Fixture fixture;
        SettingsPage page(fixture.services(), ColorScheme::dark);
        page.resize(808, 700);
        page.selectTab(testCase.tab);
        Choice* choice = page.choice(testCase.control);
        ASSERT_NE(choice, nullptr) << testCase.control;
        clickSegment(*choice, testCase.segment);
        EXPECT_EQ(testCase.read(fixture.prefs), testCase.expected) << testCase.control;
        // Opening the file again proves the click was written to disk without any further step.
        // The control's name is also the key its value is stored under.
        Platform::UserDefaults reread(fixture.folder / "settings.json");
        EXPECT_TRUE(reread.hasStoredValue(testCase.control)) << testCase.control << " is stored at once";

        testCase.changeElsewhere(fixture.prefs);
        // The picker is looked up again instead of using the earlier pointer, so the check holds
        // even if the change made the page rebuild its content.
        EXPECT_EQ(page.choice(testCase.control)->selection(), testCase.shown) << testCase.control;
    }
}

// Every picker is chosen from the keyboard alone: Tab reaches it, and the
// arrow away from its first option stores the next one, the arrow towards it
// the one before; in Arabic, whose pickers run from the right, the arrows
// trade places.
TEST(SettingsPage, PickersAreChosenFromTheKeyboard)
{
    // towardsFirst gives the direction in terms of the options, not of the screen, so the same
    // case serves both layouts.
    struct Case {
        SettingsTab tab;
        std::string control;
        std::function<std::int64_t(Prefs&)> read;
        bool towardsFirst;
        std::int64_t after; // the setting after one arrow from its default
    };
    // The direction is chosen so that the default has a neighbour there. Low space starts at 10,
    // and one step towards the first option makes it 5; the check interval moves the other way, to
    // 30.
    const std::vector<Case> cases{
        {SettingsTab::general, "appearance", [](Prefs& p) { return std::int64_t(p.appearance()); },
         false, std::int64_t(Prefs::Appearance::void_)},
        {SettingsTab::general, "menuBarShowsScore", [](Prefs& p) { return std::int64_t(p.menuBarShowsScore()); }, false, 0},
        {SettingsTab::checking, "checkMinutes", [](Prefs& p) { return p.checkMinutes(); }, false, 30},
        {SettingsTab::notifications, "lowSpacePercent", [](Prefs& p) { return p.lowSpacePercent(); }, true, 5},
        {SettingsTab::data, "keepDays", [](Prefs& p) { return p.keepDays(); }, true, 90},
    };
    const ScopedReducedMotion still(true);
    for (const char* locale : {"en_US", "ar_EG"}) {
        const bool arabic = std::string(locale) == "ar_EG";
        // Locale and layout direction are both set before the page is built and last until the end
        // of the turn, so the whole page is made and used under them.
        const TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection direction(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(locale) + " " + testCase.control);
            Fixture fixture;
            SettingsPage page(fixture.services(), ColorScheme::dark);
            page.resize(808, 700);
            page.selectTab(testCase.tab);
            // Qt gives keyboard focus only within the active window, so this must come before the
            // Tab presses and the focusWidget() check.
            KeyboardChecks::showActive(page);
            Choice* choice = page.choice(testCase.control);
            ASSERT_NE(choice, nullptr);
            ASSERT_TRUE(KeyboardChecks::tabTo(*choice)) << "Tab never reaches the picker";
            const auto ring = KeyboardChecks::ringOfFocused(*choice);
            EXPECT_TRUE(ring.whole()) << ring.describe();
            // Left to right, a step away from the first option gives false == false, so Right, and
            // a step towards it gives Left. In Arabic, away gives false == true, so Left, and
            // towards gives Right.
            KeyboardChecks::press(testCase.towardsFirst == arabic ? Qt::Key_Right : Qt::Key_Left);
            EXPECT_EQ(testCase.read(fixture.prefs), testCase.after);
            // The focus has to stay on the picker, or a second arrow press would go somewhere
            // else.
            EXPECT_EQ(QApplication::focusWidget(), choice);
        }
    }
}

// Assistive technology can name every control of every tab: the pickers and
// the language menu by their rows' titles.
TEST(SettingsPage, EveryControlHasANameForAssistiveTechnology)
{
    Fixture fixture;
    // A drive and an approval give the tabs that list them something to show, since every tab must
    // have at least one control below.
    fixture.store.drives = {drive("S2", "disk4", "Work", DriveSummary::Kind::usb, "17825792-1000204886016")};
    fixture.store.approved = 1;
    SettingsPage page(fixture.services(), ColorScheme::light);
    page.resize(808, 700);
    // Children of a window that isn't shown report isVisible() as false, and the filter below
    // would then skip every control.
    page.show();
    for (const SettingsTab tab : allSettingsTabs) {
        page.selectTab(tab);
        QCoreApplication::processEvents();
        int controls = 0;
        for (QWidget* widget : page.content()->findChildren<QWidget*>()) {
            // Leaves only what Tab can reach on the page itself: findChildren goes down through
            // all descendants, including hidden widgets and popups that are windows of their own.
            if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisible() || widget->isWindow()) continue;
            ++controls;
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << rawValue(tab) << ": " << KeyboardChecks::nameOf(*widget);
        }
        // Without this count, a tab whose controls were all filtered out would pass with no name
        // checked.
        EXPECT_GT(controls, 0) << rawValue(tab);
    }
    page.selectTab(SettingsTab::general);
    QCoreApplication::processEvents();
    auto* menu = page.content()->findChild<QComboBox*>();
    ASSERT_NE(menu, nullptr);
    // Compared with the title LanguageSetting gives, so the check doesn't depend on its wording
    // here.
    EXPECT_EQ(menu->accessibleName().toStdString(), LanguageSetting::title());
    ASSERT_NE(page.choice("appearance"), nullptr);
    EXPECT_EQ(page.choice("appearance")->accessibleName(), QStringLiteral("Appearance"));
    // The percentages share their row with its switch.
    page.selectTab(SettingsTab::notifications);
    ASSERT_NE(page.choice("lowSpacePercent"), nullptr);
    EXPECT_EQ(page.choice("lowSpacePercent")->accessibleName(), QStringLiteral("Low free space"));
}

TEST(SettingsPage, SwitchesWriteTheirSettingAndFollowIt)
{
    // Reader and writer are pointers to members of Prefs, so one loop can serve every switch; a
    // new switch needs only a row in the table.
    struct Case {
        SettingsTab tab;
        std::string control;
        bool (Prefs::*read)() const;
        void (Prefs::*write)(bool);
    };
    const std::vector<Case> cases{
        {SettingsTab::checking, "showPlugCard", &Prefs::showPlugCard, &Prefs::setShowPlugCard},
        {SettingsTab::checking, "autoCheckUSB", &Prefs::autoCheckUSB, &Prefs::setAutoCheckUSB},
        {SettingsTab::notifications, "notifyWorse", &Prefs::notifyWorse, &Prefs::setNotifyWorse},
        {SettingsTab::notifications, "notifyChecked", &Prefs::notifyChecked, &Prefs::setNotifyChecked},
        {SettingsTab::notifications, "notifyEjected", &Prefs::notifyEjected, &Prefs::setNotifyEjected},
        {SettingsTab::notifications, "notifyLowSpace", &Prefs::notifyLowSpace, &Prefs::setNotifyLowSpace},
        {SettingsTab::notifications, "notifyHot", &Prefs::notifyHot, &Prefs::setNotifyHot},
    };
    for (const auto& testCase : cases) {
        Fixture fixture;
        SettingsPage page(fixture.services(), ColorScheme::light);
        page.selectTab(testCase.tab);
        SettingsSwitch* toggle = page.settingsSwitch(testCase.control);
        ASSERT_NE(toggle, nullptr) << testCase.control;
        // The starting value is read, not assumed, so a changed default doesn't break the test:
        // the click must give its opposite.
        const bool before = (fixture.prefs.*testCase.read)();
        EXPECT_EQ(toggle->isChecked(), before) << testCase.control;
        toggle->click();
        EXPECT_EQ((fixture.prefs.*testCase.read)(), !before) << testCase.control;
        (fixture.prefs.*testCase.write)(before);
        // The old value was just written through the preferences, not the switch, so the switch
        // must have followed by itself.
        EXPECT_EQ(page.settingsSwitch(testCase.control)->isChecked(), before) << testCase.control;
    }
}

// Turning the low-space notice off disables its percentages but keeps the chosen one, so turning
// it on again brings back the same threshold.
TEST(SettingsPage, LowSpacePickerRestsWhileItsSwitchIsOff)
{
    Fixture fixture;
    SettingsPage page(fixture.services(), ColorScheme::dark);
    page.selectTab(SettingsTab::notifications);
    // Relies on the notice being on by default: one click then turns it off.
    page.settingsSwitch("notifyLowSpace")->click();
    EXPECT_FALSE(fixture.prefs.notifyLowSpace());
    EXPECT_FALSE(page.choice("lowSpacePercent")->isEnabled());
    EXPECT_EQ(page.choice("lowSpacePercent")->disabledOpacity(), 0.45) << "the percentages fade while off";
    EXPECT_EQ(page.choice("lowSpacePercent")->selection(), 10) << "the threshold stays chosen";
    // Set through the preferences this time, so the picker must follow the setting and not just
    // clicks on the switch beside it.
    fixture.prefs.setNotifyLowSpace(true);
    EXPECT_TRUE(page.choice("lowSpacePercent")->isEnabled());
}

// The switch shows what the login item reports, not what was last asked of it. The page is left on
// the tab it opens with, General, where this switch is.
TEST(SettingsPage, OpenAtLoginShowsTheLoginItemAsItIs)
{
    Fixture fixture;
    SettingsPage page(fixture.services(), ColorScheme::dark);
    SettingsSwitch* login = page.settingsSwitch("openAtLogin");
    ASSERT_NE(login, nullptr);
    login->click();
    EXPECT_TRUE(fixture.loginItem.isEnabled());
    EXPECT_TRUE(page.settingsSwitch("openAtLogin")->isChecked());

    // From here on the login item refuses changes. The click asks to turn it off, the item stays
    // on, and the switch must go back to on while the reason is kept in the preferences.
    fixture.loginItem.setRefusal("the autostart folder is read-only");
    page.settingsSwitch("openAtLogin")->click();
    EXPECT_TRUE(fixture.loginItem.isEnabled());
    EXPECT_TRUE(page.settingsSwitch("openAtLogin")->isChecked()) << "a refused change snaps back";
    EXPECT_EQ(fixture.prefs.loginError(), "the autostart folder is read-only");
    // The refused request is recorded too, and there is no third one: putting the switch back must
    // not itself ask the login item for anything.
    EXPECT_EQ(fixture.loginItem.requests(), (std::vector<bool>{true, false}));
}

// Where the desktop has no tray, a login launch opens the window, and the row says so.
TEST(SettingsPage, OpenAtLoginSaysWhereThePersonFindsPelloran)
{
    for (const bool inTray : {true, false}) {
        Fixture fixture;
        auto services = fixture.services();
        // Changed on the local services before they are moved into the page, which gets its
        // wording from them when it is built.
        services.inTray = inTray;
        SettingsPage page(std::move(services), ColorScheme::dark);
        // The words of all text blocks on the tab are gathered and searched for the whole
        // sentence, so the check doesn't depend on the row's place or on the order of the widgets.
        std::vector<std::string> texts;
        for (auto* widget : page.content()->findChildren<QWidget*>()) {
            if (auto* block = dynamic_cast<TextBlock*>(widget)) texts.push_back(block->text().toStdString());
        }
        const std::string expected =
            inTray ? CommonWording::openAtLoginHelp() : std::string("Pelloran opens its window when you log in.");
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << inTray;
    }
}

TEST(SettingsPage, NotificationNoticeFollowsThePermission)
{
    // Symbol and tone count only where a notice is expected; in the three cases without one they
    // are fillers that are never compared.
    struct Case {
        NotificationAuthorization status;
        bool notice;
        const char* symbol;
        NoticeTone tone;
    };
    for (const auto testCase : {Case{NotificationAuthorization::authorized, false, "", NoticeTone::info},
                                Case{NotificationAuthorization::provisional, false, "", NoticeTone::info},
                                Case{NotificationAuthorization::ephemeral, false, "", NoticeTone::info},
                                Case{NotificationAuthorization::notDetermined, true, "bell.badge", NoticeTone::info},
                                Case{NotificationAuthorization::denied, true, "bell.slash", NoticeTone::warning}}) {
        Fixture fixture;
        fixture.authorization = testCase.status;
        SettingsPage page(fixture.services(), ColorScheme::dark);
        page.selectTab(SettingsTab::notifications);
        // dynamic_cast of a null pointer gives null, so a missing notice and a widget of another
        // type under this name both count as no notice.
        auto* notice = dynamic_cast<NoticeCallout*>(page.content()->findChild<QWidget*>("permissionNotice"));
        EXPECT_EQ(notice != nullptr, testCase.notice);
        // Also stops here when a notice was expected but is missing, after the check above has
        // recorded the failure.
        if (!notice) continue;
        EXPECT_EQ(notice->symbolName().toStdString(), testCase.symbol);
        EXPECT_EQ(notice->tone(), testCase.tone);
    }
}

TEST(SettingsPage, TheNoticesButtonAsksOrOpensTheNotificationSettings)
{
    // The permission before the click, the answer a prompt would give, and what must have happened
    // afterwards.
    struct Case {
        const char* what;
        NotificationAuthorization status;
        NotificationAuthorization answer; // of the prompt, when one is shown
        int requests;                     // permission prompts
        int openings;                     // notification settings opened
        bool noticeAfter;
    };
    // When not asked yet, the button prompts once: allowed, the notice goes; refused, it stays.
    // When already denied, it opens the settings instead. The answer in that last case is
    // "authorized" on purpose: had a prompt been shown, both the request count and the notice
    // would give it away.
    const std::vector<Case> cases{
        {"not asked, allowed", NotificationAuthorization::notDetermined, NotificationAuthorization::authorized, 1, 0,
         false},
        {"not asked, refused", NotificationAuthorization::notDetermined, NotificationAuthorization::denied, 1, 0, true},
        {"denied", NotificationAuthorization::denied, NotificationAuthorization::authorized, 0, 1, true},
    };
    for (const Case& c : cases) {
        Fixture fixture;
        fixture.authorization = c.status;
        fixture.promptAnswer = c.answer;
        SettingsPage page(fixture.services(), ColorScheme::dark);
        page.selectTab(SettingsTab::notifications);
        auto* notice = dynamic_cast<NoticeCallout*>(page.content()->findChild<QWidget*>("permissionNotice"));
        ASSERT_NE(notice, nullptr) << c.what;
        notice->button()->click();
        // The results are read only after settle(), and the notice is then looked up afresh,
        // because the page may have replaced its content.
        settle();
        EXPECT_EQ(fixture.permissionRequests, c.requests) << c.what;
        EXPECT_EQ(fixture.notificationSettings.requests(), c.openings) << c.what;
        // The page must hold the permission as it is after the click, not the one it read when it
        // was built.
        EXPECT_EQ(page.notificationStatus(), fixture.authorization) << c.what << ": read again";
        EXPECT_EQ(page.content()->findChild<QWidget*>("permissionNotice") != nullptr, c.noticeAfter) << c.what;
        EXPECT_TRUE(fixture.dialogs.alerts.empty()) << c.what;
    }
}

TEST(SettingsPage, WithoutNotificationSettingsToOpenThePageSaysSo)
{
    // This computer's desktop, on one whose notification settings are not known.
    TestSupport::ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "Sway");
    Fixture fixture;
    // With no opener handed over, the page has to work out for itself what this desktop offers,
    // and Sway is one it has no settings for.
    fixture.opener = nullptr;
    fixture.authorization = NotificationAuthorization::denied;
    SettingsPage page(fixture.services(), ColorScheme::dark);
    // Calls the action directly, with the page still on the tab it opened with, so no notice has
    // to be found and clicked.
    page.noticeAction(false);
    ASSERT_EQ(fixture.dialogs.alerts.size(), 1u);
    // An alert is recorded as a pair: the headline first, then the explanation.
    EXPECT_EQ(fixture.dialogs.alerts[0].first, "Couldn't open the notification settings.");
    EXPECT_EQ(fixture.dialogs.alerts[0].second,
              "This desktop has no notification settings Pelloran knows how to open. Allow notifications for Pelloran "
              "in your desktop's own settings.");
}

TEST(SettingsPage, AChosenLanguageReachesTheSettingsSharedWithTheWidget)
{
    // The shared settings are either handed to the page or found by it through groupPath(); a
    // chosen language must arrive in both cases.
    for (const bool handedOver : {true, false}) {
        Fixture fixture;
        // Set before the page is built and kept for the whole turn, so the path looked up for the
        // shared file lies in the fixture's temporary folder and not in the home of whoever runs
        // the test.
        TestSupport::ScopedEnvironment home("PELLORAN_HOME", (fixture.folder / "home").string());
        Platform::UserDefaults given(fixture.folder / "group.json");
        if (handedOver) fixture.group = &given;
        SettingsPage page(fixture.services(), ColorScheme::dark);
        auto* menu = page.content()->findChild<QComboBox*>();
        ASSERT_NE(menu, nullptr);
        // findText gives -1 when there is no such entry, which the next check turns into a clear
        // failure.
        const int german = menu->findText(QStringLiteral("Deutsch"));
        ASSERT_GE(german, 0);
        menu->setCurrentIndex(german);
        // The choice is kept twice and in two forms: as a list in the page's own defaults and as a
        // single string in the shared settings.
        EXPECT_EQ(fixture.defaults.stringArray("AppleLanguages"), std::vector<std::string>{"de"});
        // Opened after the choice was made, so it reads what was written to the file.
        const Platform::UserDefaults shared(handedOver ? fixture.folder / "group.json"
                                                       : Platform::UserDefaults::groupPath());
        EXPECT_EQ(shared.string("appLanguage"), "de") << (handedOver ? "handed over" : "the shared file");
    }
}

// The menu shows "Same as system", a divider, then the ten languages; each
// entry, chosen, stores its own code, and the first removes the choice.
TEST(SettingsPage, TheLanguageMenuDividesTheSystemsChoiceFromTheLanguages)
{
    Fixture fixture;
    TestSupport::ScopedEnvironment home("PELLORAN_HOME", (fixture.folder / "home").string());
    SettingsPage page(fixture.services(), ColorScheme::dark);
    auto* menu = page.content()->findChild<QComboBox*>();
    ASSERT_NE(menu, nullptr);
    const auto options = LanguageSetting::options();
    // One row more than there are options, for the divider: with the system's choice and ten
    // languages that makes 11 options and 12 rows.
    ASSERT_EQ(menu->count(), int(options.size()) + 1);
    // Qt marks a combo box separator by storing "separator" under this role, so the divider can be
    // told from an entry without looking at its text.
    const auto divider = [menu](int entry) {
        return menu->itemData(entry, Qt::AccessibleDescriptionRole).toString() == QStringLiteral("separator");
    };
    EXPECT_TRUE(divider(1)) << "between the system's choice and the languages";
    // Each language first, then the system's choice again, so every entry changes the setting.
    std::vector<std::pair<int, std::size_t>> entries; // menu row, option
    // The divider takes row 1 and pushes each language down by one: option 1 is in row 2, option
    // 10 in row 11. Only the system's choice, option 0, keeps its own number.
    for (std::size_t option = 1; option < options.size(); ++option) entries.emplace_back(int(option) + 1, option);
    entries.emplace_back(0, 0);
    for (const auto& [entry, option] : entries) {
        EXPECT_FALSE(divider(entry)) << options[option].name;
        EXPECT_EQ(menu->itemText(entry).toStdString(), options[option].name);
        menu->setCurrentIndex(entry);
        const auto stored = fixture.defaults.stringArray("AppleLanguages");
        // An option without a language is the system's choice.
        if (options[option].language) {
            EXPECT_EQ(stored, std::vector<std::string>{*options[option].language}) << options[option].name;
        } else {
            // The stored list has to be gone altogether; an empty list would still count as a
            // stored value.
            EXPECT_FALSE(stored.has_value()) << options[option].name;
        }
    }
}

// An updater that was made but never started has no framework to control, so the page leaves the
// switch out. Once it runs, the switch must set the framework's own flag, and the row's text must
// follow.
TEST(SettingsPage, TheUpdatesSwitchShowsOnlyWhileTheUpdaterRuns)
{
    Platform::RecordingDock dock;
    DockPolicy policy(dock, {});
    // Only a view of the framework: the factory below hands ownership to the updater. It stays
    // null until a started updater calls the factory and may be used only while that updater
    // lives.
    Platform::SimulatedUpdateFramework* framework = nullptr;
    const auto make = [&framework] {
        auto made = std::make_unique<Platform::SimulatedUpdateFramework>();
        framework = made.get();
        return made;
    };
    // What the updater is started with; the host of the feed address comes back in the row's text
    // below.
    const nlohmann::json info{{UpdateRules::feedKey, "https://updates.example.org/pelloran/feed.xml"},
                              {UpdateRules::publicKeyKey, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="},
                              {UpdateRules::installerServiceKey, true}};
    {
        Fixture fixture;
        Updater stopped(policy, dock, make, nullptr);
        // Set before services() is called, so that the page is given this updater.
        fixture.updater = &stopped;
        SettingsPage page(fixture.services(), ColorScheme::dark);
        EXPECT_EQ(page.settingsSwitch("automaticChecks"), nullptr) << "no framework started, no switch";
    }
    Fixture fixture;
    Updater running(policy, dock, make, nullptr);
    running.start(info, {});
    // Stops the test here if the start failed, since the framework pointer used below might then
    // still be null.
    ASSERT_TRUE(running.hasController());
    fixture.updater = &running;
    SettingsPage page(fixture.services(), ColorScheme::dark);
    SettingsSwitch* automatic = page.settingsSwitch("automaticChecks");
    ASSERT_NE(automatic, nullptr);
    EXPECT_TRUE(automatic->isChecked());
    // Reads the text from the switch's row at each call, so the same lambda serves before and
    // after the click. It relies on the switch being a direct child of its SettingsRow.
    const auto detail = [&] {
        return dynamic_cast<SettingsRow*>(automatic->parentWidget())->detail().toStdString();
    };
    EXPECT_EQ(detail(), "Once a day, Pelloran asks updates.example.org whether there's a newer version.");
    automatic->click();
    EXPECT_FALSE(framework->automaticallyChecksForUpdates());
    EXPECT_FALSE(automatic->isChecked());
    // With the automatic check off, the row must no longer promise a daily one and must name the
    // menu command instead.
    EXPECT_EQ(detail(), "Pelloran looks only when you choose Check for Updates… in the Pelloran menu.");
}
