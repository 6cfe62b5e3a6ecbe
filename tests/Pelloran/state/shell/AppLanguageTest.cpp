/*
 * Checks how the application's language is stored, chosen and put to use, and what depends on it:
 * the region for numbers and dates, layout direction, letter spacing, capitals and the offer to
 * restart. A stored choice, or else the desktop's list from the environment, is resolved against
 * the available catalogs, with English as the fallback. The result is set for the whole process,
 * so a test that changes it puts English back at its end. Environment variables are replaced by
 * scoped objects that must outlive the calls that read them.
 */
#include "Pelloran/rules/catalog/LetterCase.h"
#include "Pelloran/rules/catalog/LetterTracking.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/state/shell/AppRestart.h"

#include "Support/Locale.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using Platform::UserDefaults;
using TestSupport::ScopedEnvironment;

TEST(AppLanguage, TheStoredOverrideMatchesASupportedCode)
{
    struct Case {
        nlohmann::json domain;
        std::optional<std::string> code;
    };
    // Region and other trailing parts are dropped, and underscore and hyphen count alike, so fr-CA
    // gives fr and zh_Hans gives zh-Hans. A code has to match as a whole part: "english" is not
    // "en". A list with an entry that is no text, such as the 3 after "de", is rejected entirely,
    // and so is a plain string where a list is expected. Null and an object without the key give
    // no choice either.
    const std::vector<Case> cases{
        {{{"AppleLanguages", {"de"}}}, "de"},
        {{{"AppleLanguages", {"fr-CA", "en"}}}, "fr"},
        {{{"AppleLanguages", {"zh-Hans-CN"}}}, "zh-Hans"},
        {{{"AppleLanguages", {"zh_Hans"}}}, "zh-Hans"},
        {{{"AppleLanguages", {"pt-BR"}}}, std::nullopt},
        {{{"AppleLanguages", {"english"}}}, std::nullopt},
        {{{"AppleLanguages", {"de", 3}}}, std::nullopt},
        {{{"AppleLanguages", nlohmann::json::array()}}, std::nullopt},
        {{{"AppleLanguages", "de"}}, std::nullopt},
        {nlohmann::json::object(), std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(AppLanguage::match(each.domain), each.code) << each.domain.dump();
    }
}

TEST(AppLanguage, ApplyingAChoiceWritesBothSettingsAndSameAsMacRemovesThem)
{
    UserDefaults application(std::nullopt);
    UserDefaults group(std::nullopt);
    AppLanguage::apply("de", application, &group);
    // The two settings differ in shape: a list with one code for the application, a plain string
    // for the shared group.
    EXPECT_EQ(application.object("AppleLanguages"), nlohmann::json::array({"de"}));
    EXPECT_EQ(group.string("appLanguage"), "de");
    EXPECT_EQ(AppLanguage::chosen(application), "de");

    AppLanguage::apply(std::nullopt, application, &group);
    // Following the system means that no value is stored at all, not that an empty one is.
    EXPECT_FALSE(application.hasStoredValue("AppleLanguages"));
    EXPECT_FALSE(group.hasStoredValue("appLanguage"));

    // The group may be null, and then only the application's setting is written. Storing "ja"
    // first gives the next call something to remove: an unsupported code is not just ignored, it
    // clears the earlier choice.
    AppLanguage::apply("ja", application, nullptr);
    AppLanguage::apply("pt", application, &group);
    EXPECT_FALSE(application.hasStoredValue("AppleLanguages")) << "an unsupported code is never written";
    EXPECT_FALSE(AppLanguage::chosen(application));
}

TEST(AppLanguage, ResolvingPicksTheBestAvailableLocalisation)
{
    struct Case {
        std::vector<std::string> preferences;
        std::vector<std::string> available;
        std::string result;
    };
    // Preferences are tried in order and the first with a catalog wins, so pt-BR is passed over
    // for fr. The result is spelled as in the available list, hence zh_Hans for zh-Hans-CN.
    // Taiwan's Chinese doesn't match the simplified catalog and the next preference is taken.
    // "Base" is not a language even when it is listed, and English is returned even when it is not
    // among those available.
    const std::vector<Case> cases{
        {{"de-AT", "en"}, {"en", "de"}, "de"},
        {{"pt-BR", "fr"}, {"en", "fr"}, "fr"},
        {{"zh-Hans-CN"}, {"en", "zh_Hans"}, "zh_Hans"},
        // A desktop set to Chinese names its region, not its script.
        {{"zh-CN"}, {"en", "zh_Hans"}, "zh_Hans"},
        {{"zh_SG"}, {"en", "zh_Hans"}, "zh_Hans"},
        {{"zh"}, {"en", "zh_Hans"}, "zh_Hans"},
        {{"zh-TW", "de"}, {"en", "zh_Hans", "de"}, "de"},
        {{"zh-Hant"}, {"en", "zh_Hans"}, "en"},
        {{"ko"}, {"Base", "en"}, "en"},
        {{"Base"}, {"Base", "de"}, "en"},
        {{}, {"de"}, "en"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(AppLanguage::resolve(each.preferences, each.available), each.result) << each.preferences.size();
    }
}

TEST(AppLanguage, TheDesktopsLanguagesComeFromTheEnvironment)
{
    struct Case {
        std::optional<std::string> language;
        std::optional<std::string> lang;
        std::vector<std::string> list;
    };
    // The entries of LANGUAGE come first, split at the colons, then LANG without its encoding:
    // fr_CA:de with en_US.UTF-8 gives fr-CA, de, en-US. With LANG set to C the list is empty
    // although LANGUAGE names German.
    for (const auto& each : {Case{"fr_CA:de", "en_US.UTF-8", {"fr-CA", "de", "en-US"}}, Case{std::nullopt, "ja_JP.UTF-8", {"ja-JP"}},
                             Case{"de", "C", {}}, Case{std::nullopt, std::nullopt, {}}}) {
        // LC_ALL and LC_MESSAGES take precedence over LANG, so values from the machine running the
        // test would change the outcome unless they are removed.
        ScopedEnvironment all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt), language("LANGUAGE", each.language),
            lang("LANG", each.lang);
        EXPECT_EQ(AppLanguage::systemList(), each.list) << each.lang.value_or("(none)");
    }
}

// "Same as system" runs in the first of the desktop's languages that the
// catalogs have; a choice runs in the catalogs' match for it.
TEST(AppLanguage, TheRunningLanguageIsTheBestOneTheCatalogsHave)
{
    const auto available = AppLanguage::available();
    // The cases below expect "en" and "de" as results, which means something only if both catalogs
    // are there. Stopping here tells a missing catalog from a wrong choice.
    ASSERT_NE(std::find(available.begin(), available.end(), "en"), available.end());
    ASSERT_NE(std::find(available.begin(), available.end(), "de"), available.end());
    struct Case {
        const char* name;
        std::optional<std::string> chosen;
        std::optional<std::string> language;
        std::optional<std::string> lang;
        std::string running;
    };
    // With pt_BR:de the search moves past Portuguese to German, while pt_BR alone ends at English.
    // An explicit choice of English holds on a German desktop.
    const std::vector<Case> cases{
        {"German chosen", "de", std::nullopt, "en_US.UTF-8", "de"},
        {"the desktop in Austrian German", std::nullopt, std::nullopt, "de_AT.UTF-8", "de"},
        {"LANGUAGE lists a language without catalogs first", std::nullopt, "pt_BR:de", "en_US.UTF-8", "de"},
        {"a desktop language the catalogs lack", std::nullopt, std::nullopt, "pt_BR.UTF-8", "en"},
        {"the C locale ignores LANGUAGE", std::nullopt, "de", "C", "en"},
        {"nothing set", std::nullopt, std::nullopt, std::nullopt, "en"},
        {"a choice wins over the desktop", "en", std::nullopt, "de_DE.UTF-8", "en"},
    };
    for (const auto& each : cases) {
        ScopedEnvironment all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt),
            language("LANGUAGE", each.language), lang("LANG", each.lang);
        EXPECT_EQ(AppLanguage::running(each.chosen), each.running) << each.name;
    }
}

// Numbers and dates follow the running language, in the desktop's region, as
// a localised application's do.
TEST(AppLanguage, TheLocaleIsTheRunningLanguageInTheDesktopsRegion)
{
    struct Case {
        const char* localization;
        const char* desktop;
        const char* locale;
    };
    // The language comes from the first value and the region from the desktop: ja on de_DE gives
    // ja_DE, and zh_Hans on zh_CN keeps its script and gives zh_Hans_CN. A localization that
    // already names a region keeps it, so pt_BR on en_US stays pt_BR. The C locale has no region
    // to lend.
    for (const auto& each : {Case{"ja", "de_DE", "ja_DE"}, Case{"de", "de_AT", "de_AT"}, Case{"en", "en_US", "en_US"},
                             Case{"zh_Hans", "zh_CN", "zh_Hans_CN"}, Case{"ar", "en_US", "ar_US"},
                             Case{"fr", "C", "fr"}, Case{"pt_BR", "en_US", "pt_BR"}}) {
        EXPECT_EQ(AppLanguage::locale(each.localization, Support::Locale{each.desktop}).identifier, each.locale)
            << each.localization << " on " << each.desktop;
    }

    // Using a language makes both the process's.
    {
        // Here LC_NUMERIC is removed as well, since for number formats it would win over LANG.
        ScopedEnvironment all("LC_ALL", std::nullopt), numeric("LC_NUMERIC", std::nullopt), lang("LANG", "de_CH.UTF-8");
        // Drops a locale set earlier in the process, so that the region is taken from the LANG set
        // above.
        Support::Localization::setLocale(std::nullopt);
        AppLanguage::use("ar");
        EXPECT_EQ(Support::Localization::language(), "ar");
        EXPECT_EQ(Support::Locale::current().identifier, "ar_CH");
        EXPECT_EQ(appLayoutDirection(), LayoutDirection::rightToLeft);
        EXPECT_FALSE(appUsesTracking());
        AppLanguage::use("zh-Hans");
        // Asked for with a hyphen, reported with an underscore: the language in use is spelled as
        // the catalogs spell it.
        EXPECT_EQ(Support::Localization::language(), "zh_Hans");
        EXPECT_EQ(appLayoutDirection(), LayoutDirection::leftToRight);
    }
    // A desktop in the C locale lends no region (not the US of the English fallback).
    for (const char* desktop : {"C.UTF-8", "POSIX"}) {
        ScopedEnvironment all("LC_ALL", std::nullopt), numeric("LC_NUMERIC", std::nullopt), lang("LANG", desktop);
        Support::Localization::setLocale(std::nullopt);
        AppLanguage::use("fr");
        EXPECT_EQ(Support::Locale::current().identifier, "fr") << desktop;
    }
    // Language and locale outlive this test, so both go back to English for the tests that follow.
    Support::Localization::setLanguage(std::string("en"));
    Support::Localization::setLocale(Support::Locale::english());
}

// The widget and the command-line front read the choice from the settings the
// application shares with them, and never change that file.
TEST(AppLanguage, TheSharedChoiceIsReadWithoutTouchingTheFile)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "group-settings.json";
    EXPECT_FALSE(AppLanguage::sharedChoice(path)) << "no file";
    struct Case {
        const char* contents;
        std::optional<std::string> choice;
    };
    // The choice is found inside "values" or, in a file without that wrapper, at the top level. An
    // unsupported code, a number, version 99 and JSON that breaks off all read as no choice and
    // not as an error.
    for (const auto& each : {Case{R"({"version": 1, "values": {"appLanguage": "ja"}})", "ja"},
                             Case{R"({"version": 1, "values": {"appLanguage": "zh-Hans"}})", "zh-Hans"},
                             Case{R"({"appLanguage": "ar"})", "ar"},
                             Case{R"({"version": 1, "values": {"appLanguage": "pt"}})", std::nullopt},
                             Case{R"({"version": 1, "values": {"appLanguage": 3}})", std::nullopt},
                             Case{R"({"version": 99, "values": {"appLanguage": "de"}})", std::nullopt},
                             Case{R"({"values": )", std::nullopt}}) {
        TestSupport::writeFile(path, each.contents);
        EXPECT_EQ(AppLanguage::sharedChoice(path), each.choice) << each.contents;
        // Compared as text, so even reformatting would show. This holds for the broken contents
        // too: reading must not repair or replace them.
        EXPECT_EQ(TestSupport::readFile(path), each.contents) << "the file stays as it is";
    }
}

TEST(LanguageSetting, ARestartIsOfferedWhileTheChoiceDiffersFromTheRunningLanguage)
{
    struct Case {
        const char* name;
        // The values are, in order, the choice, the running language, the language the desktop's
        // list resolves to, and the available catalogs.
        LanguageSetting setting;
        bool needsRestart;
    };
    const std::vector<std::string> available{"en", "de", "ar"};
    // With a choice, its match in the catalogs is compared with the running language and the
    // desktop's pick plays no part, as the second row shows. Without one the desktop's pick is
    // compared. Japanese has no catalog in this list and falls back to English, which is already
    // running, so a restart would change nothing.
    const std::vector<Case> cases{
        {"German chosen while running in English", {"de", "en", "en", available}, true},
        {"the running language chosen", {"en", "en", "de", available}, false},
        {"same as the desktop, which resolves to the running language", {std::nullopt, "en", "en", available}, false},
        {"same as the desktop, which resolves to another", {std::nullopt, "en", "de", available}, true},
        {"a choice the catalogs lack resolves to English", {"ja", "en", "en", available}, false},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(each.setting.needsRestart(), each.needsRestart) << each.name;
        EXPECT_EQ(each.setting.detail(), each.needsRestart ? "Pelloran switches language when it restarts."
                                                           : "The language Pelloran uses.")
            << each.name;
    }
}

TEST(LanguageSetting, ReadsTheChoiceAndOffersTheTenLanguages)
{
    UserDefaults application(std::nullopt);
    // Set directly, because AppLanguage::apply would not store an unsupported code.
    application.set("AppleLanguages", nlohmann::json::array({"pt-BR"}));
    ScopedEnvironment all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt), language("LANGUAGE", std::nullopt),
        lang("LANG", "de_DE.UTF-8");
    const auto setting = LanguageSetting::current(application);
    EXPECT_FALSE(setting.chosen) << "pt-BR is no supported code: Same as Mac";
    // English although LANG is German: this is the language the process is using now, not the one
    // the environment would give it at the next start.
    EXPECT_EQ(setting.running, "en");
    // Computed and not written as "de", so the test holds whichever catalogs are available.
    EXPECT_EQ(setting.macOSPick, AppLanguage::resolve({"de-DE"}, setting.available));
    EXPECT_NE(std::find(setting.available.begin(), setting.available.end(), "en"), setting.available.end());

    const auto options = LanguageSetting::options();
    // Ten languages and the entry that follows the system. That entry has no code, so its identity
    // is the fixed word "mac"; for a language the identity is its code.
    ASSERT_EQ(options.size(), 11u);
    EXPECT_EQ(options[0], (LanguageSetting::Option{std::nullopt, "Same as Mac"}));
    EXPECT_EQ(options[0].identity(), "mac");
    EXPECT_EQ(options[1], (LanguageSetting::Option{"en", "English"}));
    EXPECT_EQ(options[7].identity(), "zh-Hans");
    EXPECT_EQ(options[10], (LanguageSetting::Option{"ar", "العربية"}));
}

TEST(LanguageSetting, TheChosenLanguageTakesEffectAtLaunch)
{
    UserDefaults application(std::nullopt);
    AppLanguage::apply("de", application, nullptr);
    {
        // Britain's region on a German choice: the expected de_GB can come only from combining the
        // stored language with the desktop's region.
        ScopedEnvironment all("LC_ALL", std::nullopt), numeric("LC_NUMERIC", std::nullopt), lang("LANG", "en_GB.UTF-8");
        Support::Localization::setLocale(std::nullopt);
        AppLanguage::applyAtLaunch(application);
    }
    // Checked after the environment is restored, which shows that launch fixed both values and did
    // not leave them to be read later.
    EXPECT_EQ(Support::Localization::language(), "de");
    EXPECT_EQ(Support::Locale::current().identifier, "de_GB");
    // Whatever the catalogs hold, the running language is the one the setting reads as running.
    AppLanguage::apply("zh-Hans", application, nullptr);
    // This launch runs in the machine's own environment, so the region is unknown and only the
    // language is checked.
    AppLanguage::applyAtLaunch(application);
    EXPECT_EQ(Support::Localization::language(), AppLanguage::resolve({"zh-Hans"}, AppLanguage::available()));
    EXPECT_FALSE(LanguageSetting::current(application).needsRestart());
    // The launch above changed the whole process, so English is put back for later tests.
    Support::Localization::setLanguage(std::string("en"));
    Support::Localization::setLocale(Support::Locale::english());
}

TEST(LanguageSetting, DirectionLetterSpacingAndCapitalsFollowTheLanguage)
{
    struct Case {
        const char* localization;
        LayoutDirection direction;
        bool tracking;
        bool capitals; // captions may be set in capitals
    };
    using enum LayoutDirection;
    // Three separate properties. Arabic, Persian, Thai and Hindi get no extra letter spacing;
    // Chinese, Japanese and Korean do, but have no capitals, so one can't be derived from the
    // other. Region and encoding don't matter: ar-EG behaves as ar, and ja_JP.UTF-8 as Japanese.
    for (const auto& each : {Case{"en", leftToRight, true, true}, Case{"ar", rightToLeft, false, false},
                             Case{"ar-EG", rightToLeft, false, false}, Case{"th", leftToRight, false, false},
                             Case{"hi", leftToRight, false, false}, Case{"zh-Hans", leftToRight, true, false},
                             Case{"fa", rightToLeft, false, false}, Case{"de", leftToRight, true, true},
                             Case{"fr_FR", leftToRight, true, true}, Case{"es", leftToRight, true, true},
                             Case{"ja_JP.UTF-8", leftToRight, true, false}, Case{"ko", leftToRight, true, false}}) {
        EXPECT_EQ(layoutDirection(each.localization), each.direction) << each.localization;
        EXPECT_EQ(usesTracking(each.localization), each.tracking) << each.localization;
        EXPECT_EQ(hasLetterCase(each.localization), each.capitals) << each.localization;
    }
}

TEST(AppRestart, QuitsOnlyOnceTheNewCopyHasStarted)
{
    // One counter for both restarts, so it must still be 0 after the refused one and 1 after the
    // accepted one.
    int quits = 0;
    // The first function starts the new copy and the second quits this one. If the start fails,
    // quitting anyway would leave the user with no running application.
    AppRestart refused([] { return Support::Result<void, std::string>(Support::failure(std::string("no such program"))); },
                       [&quits] { ++quits; });
    refused.relaunch();
    EXPECT_FALSE(refused.isRestarting());
    EXPECT_EQ(quits, 0) << "this copy keeps running";

    // A default-constructed result stands for success.
    AppRestart accepted([] { return Support::Result<void, std::string>(); }, [&quits] { ++quits; });
    accepted.relaunch();
    EXPECT_TRUE(accepted.isRestarting());
    EXPECT_EQ(quits, 1);

    // The real launcher, called directly: under tests it has to return an error that says so, or
    // running the tests would start further copies of the test program.
    const auto underTests = AppRestart::launchNewCopy();
    ASSERT_FALSE(underTests.ok()) << "no copy of the test program is started";
    EXPECT_NE(underTests.error().find("tests"), std::string::npos);
}
