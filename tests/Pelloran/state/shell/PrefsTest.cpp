#include "Pelloran/state/shell/Prefs.h"

#include "Platform/login/RecordingLoginItem.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using Platform::UserDefaults;
using TestSupport::readFile;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;

namespace {

struct PrefsFixture {
    TemporaryFolder folder;
    std::filesystem::path path = folder / "config/settings.json";
    Platform::RecordingLoginItem loginItem;
};

} // namespace

TEST(Prefs, FirstLaunchGivesTheRegisteredDefaults)
{
    PrefsFixture fixture;
    UserDefaults defaults(fixture.path);
    Prefs prefs(defaults, fixture.loginItem);
    EXPECT_EQ(prefs.appearance(), Prefs::Appearance::system);
    EXPECT_TRUE(prefs.menuBarShowsScore());
    EXPECT_TRUE(prefs.showPlugCard());
    EXPECT_TRUE(prefs.autoCheckUSB());
    EXPECT_EQ(prefs.checkMinutes(), 10);
    EXPECT_TRUE(prefs.hiddenDrives().empty());
    EXPECT_EQ(prefs.keepDays(), 400);
    EXPECT_TRUE(prefs.notifyWorse());
    EXPECT_FALSE(prefs.notifyChecked());
    EXPECT_TRUE(prefs.notifyEjected());
    EXPECT_TRUE(prefs.notifyLowSpace());
    EXPECT_EQ(prefs.lowSpacePercent(), 10);
    EXPECT_FALSE(prefs.notifyHot());
    EXPECT_EQ(prefs.loginTick(), 0);
    EXPECT_FALSE(prefs.loginError());
    EXPECT_EQ(Prefs::registeredDefaults().size(), 12u) << "hiddenDrives has no registered default";
    EXPECT_FALSE(std::filesystem::exists(fixture.path)) << "reading the defaults writes nothing";
}

TEST(Prefs, StoredValuesWinAndUnknownKeysAreMigrated)
{
    // A settings file as a person might write it: flat, with a key of another
    // version, a mistyped value and a hidden drive.
    PrefsFixture fixture;
    std::filesystem::create_directories(fixture.path.parent_path());
    writeFile(fixture.path, R"({"checkMinutes": 30, "notifyHot": true, "appearance": "Lab",
                                "hiddenDrives": ["usb:1234:5678:64000000000"], "menuBarShowsScore": "no",
                                "widgetStyle": {"corner": 12}, "keepDays": 0})");
    {
        UserDefaults defaults(fixture.path);
        Prefs prefs(defaults, fixture.loginItem);
        EXPECT_EQ(prefs.checkMinutes(), 30);
        EXPECT_TRUE(prefs.notifyHot());
        EXPECT_EQ(prefs.appearance(), Prefs::Appearance::lab);
        EXPECT_EQ(prefs.hiddenDrives(), std::vector<std::string>{"usb:1234:5678:64000000000"});
        EXPECT_FALSE(prefs.menuBarShowsScore());
        EXPECT_EQ(prefs.keepDays(), 0) << "stored as given";
        EXPECT_EQ(prefs.keepDaysInUse(), 1) << "but a history is never kept for less than a day";
        prefs.setNotifyWorse(false);
    }
    const auto written = nlohmann::json::parse(readFile(fixture.path));
    EXPECT_EQ(written["version"], 1);
    EXPECT_EQ(written["values"]["widgetStyle"], nlohmann::json::parse(R"({"corner": 12})")) << "an unknown key is kept";
    EXPECT_EQ(written["values"]["notifyWorse"], false);
    EXPECT_EQ(written["values"]["checkMinutes"], 30);
    EXPECT_EQ(written["values"]["menuBarShowsScore"], "no") << "a value is only rewritten when assigned";

    UserDefaults reread(fixture.path);
    Prefs again(reread, fixture.loginItem);
    EXPECT_FALSE(again.notifyWorse());
    EXPECT_EQ(again.checkMinutes(), 30);
}

TEST(Prefs, AppearanceReadsOnlyItsExactRawValues)
{
    struct Case {
        nlohmann::json stored;
        Prefs::Appearance appearance;
    };
    for (const auto& each : {Case{"Lab", Prefs::Appearance::lab}, Case{"Void", Prefs::Appearance::void_},
                             Case{"System", Prefs::Appearance::system}, Case{"lab", Prefs::Appearance::system},
                             Case{"Dark", Prefs::Appearance::system}, Case{3, Prefs::Appearance::system}}) {
        UserDefaults defaults(std::nullopt);
        defaults.set("appearance", each.stored);
        Platform::RecordingLoginItem loginItem;
        Prefs prefs(defaults, loginItem);
        EXPECT_EQ(prefs.appearance(), each.appearance) << each.stored.dump();
    }
    EXPECT_FALSE(Prefs::appearanceFromRawValue("void"));
    for (auto appearance : Prefs::allAppearances) {
        EXPECT_EQ(Prefs::appearanceFromRawValue(Prefs::rawValue(appearance)), appearance);
    }
}

TEST(Prefs, AssignmentsWriteEveryTimeAndTellObserversOfChangesOnly)
{
    PrefsFixture fixture;
    UserDefaults defaults(fixture.path);
    Prefs prefs(defaults, fixture.loginItem);
    std::vector<Prefs::Setting> told;
    const auto id = prefs.observe([&told](Prefs::Setting setting) { told.push_back(setting); });

    prefs.setNotifyHot(false); // its current value
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(defaults.hasStoredValue("notifyHot")) << "the key is written all the same";
    prefs.setNotifyHot(true);
    prefs.setCheckMinutes(30);
    prefs.setCheckMinutes(30);
    EXPECT_EQ(told, (std::vector<Prefs::Setting>{Prefs::Setting::notifyHot, Prefs::Setting::checkMinutes}));

    std::vector<Prefs::Appearance> applied;
    prefs.setAppearance(Prefs::Appearance::void_);
    EXPECT_TRUE(applied.empty()) << "nothing applies before the application installs its applier";
    EXPECT_EQ(defaults.string("appearance"), "Void");
    prefs.setAppearanceApplier([&applied](Prefs::Appearance appearance) { applied.push_back(appearance); });
    prefs.setAppearance(Prefs::Appearance::void_);
    EXPECT_EQ(applied, std::vector<Prefs::Appearance>{Prefs::Appearance::void_}) << "applied on every assignment";

    int hiddenCalls = 0;
    prefs.setOnHiddenDrivesChange([&hiddenCalls] { ++hiddenCalls; });
    told.clear();
    prefs.setHiddenDrives({"disk4"});
    prefs.setHiddenDrives({"disk4"});
    EXPECT_EQ(hiddenCalls, 2) << "the store republishes on every assignment";
    EXPECT_EQ(told, std::vector<Prefs::Setting>{Prefs::Setting::hiddenDrives});
    EXPECT_EQ(defaults.stringArray("hiddenDrives"), std::vector<std::string>{"disk4"});

    prefs.removeObserver(id);
    prefs.setKeepDays(90);
    EXPECT_EQ(told.size(), 1u);
}

TEST(Prefs, ValuesInUseStayWithinTheirLimits)
{
    struct Case {
        std::int64_t stored;
        std::int64_t checkMinutes;
        std::int64_t keepDays;
        std::int64_t lowSpacePercent;
    };
    for (const auto& each : {Case{-5, 1, 1, 10}, Case{0, 1, 1, 10}, Case{1, 1, 1, 1}, Case{50, 50, 50, 50},
                             Case{51, 51, 51, 10}, Case{400, 400, 400, 10}}) {
        UserDefaults defaults(std::nullopt);
        Platform::RecordingLoginItem loginItem;
        Prefs prefs(defaults, loginItem);
        prefs.setCheckMinutes(each.stored);
        prefs.setKeepDays(each.stored);
        prefs.setLowSpacePercent(each.stored);
        EXPECT_EQ(prefs.checkMinutes(), each.stored);
        EXPECT_EQ(prefs.checkMinutesInUse(), each.checkMinutes) << each.stored;
        EXPECT_EQ(prefs.keepDaysInUse(), each.keepDays) << each.stored;
        EXPECT_EQ(prefs.lowSpacePercentInUse(), each.lowSpacePercent) << each.stored;
    }
}

TEST(Prefs, HiddenListsAddAndRemoveEveryKeyOfADrive)
{
    using Keys = Prefs::DriveKeys;
    using List = std::vector<std::string>;
    struct Case {
        const char* name;
        Keys drive;
        bool hide;
        List current;
        List expected;
    };
    const Keys usb{{"20-0x1-64000000000", "usb:174C:55AA:64000000000"}, {"usb:174C:55AA:64000000000", "S1"}};
    const Keys internal{{"disk0"}, {"disk0"}};
    const std::vector<Case> cases{
        {"hiding a USB drive adds its USB key and its id", usb, true, {"other"}, {"other", "20-0x1-64000000000", "usb:174C:55AA:64000000000"}},
        {"showing it removes both", usb, false, {"20-0x1-64000000000", "other", "usb:174C:55AA:64000000000"}, {"other"}},
        {"showing removes an id stored alone", usb, false, {"usb:174C:55AA:64000000000"}, {}},
        {"showing removes every other key it held", usb, false, {"S1", "other"}, {"other"}},
        {"hiding removes them too", usb, true, {"S1"}, {"20-0x1-64000000000", "usb:174C:55AA:64000000000"}},
        {"an id equal to the BSD name is added once", internal, true, {}, {"disk0"}},
        {"hiding twice adds nothing more", internal, true, {"disk0"}, {"disk0"}},
        {"showing a drive not in the list changes nothing", internal, false, {"a", "b"}, {"a", "b"}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(Prefs::hiddenList(each.drive, each.hide, each.current), each.expected) << each.name;
    }
}

TEST(Prefs, OpenAtLoginReportsTheSystemsRefusal)
{
    UserDefaults defaults(std::nullopt);
    Platform::RecordingLoginItem loginItem;
    Prefs prefs(defaults, loginItem);
    std::vector<Prefs::Setting> told;
    prefs.observe([&told](Prefs::Setting setting) { told.push_back(setting); });

    loginItem.setRefusal("Operation not permitted");
    prefs.setOpenAtLogin(true);
    EXPECT_EQ(prefs.loginError(), "Operation not permitted");
    EXPECT_EQ(prefs.loginTick(), 1);
    EXPECT_FALSE(prefs.opensAtLogin());

    loginItem.setRefusal(std::nullopt);
    prefs.setOpenAtLogin(true);
    EXPECT_EQ(prefs.loginError(), "Operation not permitted") << "a success leaves the last refusal's text";
    EXPECT_EQ(prefs.loginTick(), 2);
    EXPECT_TRUE(prefs.opensAtLogin());
    EXPECT_EQ(told, (std::vector<Prefs::Setting>{Prefs::Setting::loginError, Prefs::Setting::loginTick,
                                                 Prefs::Setting::loginTick}));
    EXPECT_EQ(loginItem.requests(), (std::vector<bool>{true, true}));
}
