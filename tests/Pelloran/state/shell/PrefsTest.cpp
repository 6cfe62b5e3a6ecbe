/*
 * Checks how Prefs reads and writes settings through UserDefaults, with a recording double for the
 * login item. A read gives the stored value when it is usable and the default otherwise, and
 * leaves the file alone. An assignment writes its key every time but tells observers only of a
 * real change. Tests that look at the file work in a temporary folder; the others give
 * UserDefaults no path.
 */
#include "Pelloran/state/shell/Prefs.h"

#include "Platform/login/RecordingLoginItem.h"
#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Pelloran;
using Platform::UserDefaults;
using TestSupport::readFile;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;

namespace {

// The path points into a config folder that does not exist yet, so a test that needs a settings
// file must create that folder first. path is built from folder and has to be declared after it.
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
    // Twelve is the number of settings read above without hiddenDrives and the two login values. A
    // new setting with a registered default has to raise it.
    EXPECT_EQ(Prefs::registeredDefaults().size(), 12u) << "hiddenDrives has no registered default";
    EXPECT_FALSE(std::filesystem::exists(fixture.path)) << "reading the defaults writes nothing";
}

TEST(Prefs, StoredValuesWinAndUnknownKeysAreMigrated)
{
    // A settings file as a person might write it: flat, with a key of another
    // version, a mistyped value and a hidden drive.
    PrefsFixture fixture;
    std::filesystem::create_directories(fixture.path.parent_path());
    // The keys stand at the top level, without the "version" and "values" wrapper that the saved
    // file has further down.
    writeFile(fixture.path, R"({"checkMinutes": 30, "notifyHot": true, "appearance": "Lab",
                                "hiddenDrives": ["usb:1234:5678:64000000000"], "menuBarShowsScore": "no",
                                "widgetStyle": {"corner": 12}, "keepDays": 90})");
    {
        // The inner scope ends the life of both objects before the file is read back below.
        UserDefaults defaults(fixture.path);
        Prefs prefs(defaults, fixture.loginItem);
        EXPECT_EQ(prefs.checkMinutes(), 30);
        EXPECT_TRUE(prefs.notifyHot());
        EXPECT_EQ(prefs.appearance(), Prefs::Appearance::lab);
        EXPECT_EQ(prefs.hiddenDrives(), std::vector<std::string>{"usb:1234:5678:64000000000"});
        // The text "no" can be read as a flag, so it wins over the default, which is true.
        EXPECT_FALSE(prefs.menuBarShowsScore());
        EXPECT_EQ(prefs.keepDays(), 90);
        // The only assignment in this test. It must add its own key and leave the neighbouring
        // ones as they were.
        prefs.setNotifyWorse(false);
    }
    const auto written = nlohmann::json::parse(readFile(fixture.path));
    EXPECT_EQ(written["version"], 1);
    EXPECT_EQ(written["values"]["widgetStyle"], nlohmann::json::parse(R"({"corner": 12})")) << "an unknown key is kept";
    EXPECT_EQ(written["values"]["notifyWorse"], false);
    EXPECT_EQ(written["values"]["checkMinutes"], 30);
    EXPECT_EQ(written["values"]["menuBarShowsScore"], "no") << "a value is only rewritten when assigned";

    // A second load starts from the wrapped form, which shows that what was saved reads back to
    // the same settings.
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
    // Case and type both count: "lab" and the number 3 give system, just as the unknown "Dark"
    // does.
    for (const auto& each : {Case{"Lab", Prefs::Appearance::lab}, Case{"Void", Prefs::Appearance::void_},
                             Case{"System", Prefs::Appearance::system}, Case{"lab", Prefs::Appearance::system},
                             Case{"Dark", Prefs::Appearance::system}, Case{3, Prefs::Appearance::system}}) {
        UserDefaults defaults(std::nullopt);
        defaults.set("appearance", each.stored);
        Platform::RecordingLoginItem loginItem;
        Prefs prefs(defaults, loginItem);
        EXPECT_EQ(prefs.appearance(), each.appearance) << each.stored.dump();
    }
    // The underscore in void_ is there because void is a C++ keyword. The stored text is "Void",
    // and the lower-case form is no raw value at all.
    EXPECT_FALSE(Prefs::appearanceFromRawValue("void"));
    // Going from value to text and back must return the same value, so an appearance added to the
    // list needs its text in both directions.
    for (auto appearance : Prefs::allAppearances) {
        EXPECT_EQ(Prefs::appearanceFromRawValue(Prefs::rawValue(appearance)), appearance);
    }
}

// A hand-edited or damaged settings file: every setting whose stored value
// cannot be read as its type, or is none of the values Settings offers, is
// read as its default, with one log line naming it; the file keeps the value
// until the setting is chosen again. A value that reads as an offered one is
// used as it is, and says nothing.
TEST(Prefs, AStoredValueItCannotUseGivesTheDefaultAndALogLine)
{
    using Read = std::function<nlohmann::json(const Prefs&)>;
    // Each reader calls one getter and turns the result into JSON, so a single table can compare
    // numbers, texts, flags and lists.
    const Read checkMinutes = [](const Prefs& p) { return p.checkMinutes(); };
    const Read keepDays = [](const Prefs& p) { return p.keepDays(); };
    const Read lowSpace = [](const Prefs& p) { return p.lowSpacePercent(); };
    const Read appearance = [](const Prefs& p) { return Prefs::rawValue(p.appearance()); };
    const Read hidden = [](const Prefs& p) { return p.hiddenDrives(); };
    const Read scoreShown = [](const Prefs& p) { return p.menuBarShowsScore(); };
    const Read plugCard = [](const Prefs& p) { return p.showPlugCard(); };
    const Read checkUSB = [](const Prefs& p) { return p.autoCheckUSB(); };
    const Read worse = [](const Prefs& p) { return p.notifyWorse(); };
    const Read checked = [](const Prefs& p) { return p.notifyChecked(); };
    const Read ejected = [](const Prefs& p) { return p.notifyEjected(); };
    const Read lowSpaceNote = [](const Prefs& p) { return p.notifyLowSpace(); };
    const Read hot = [](const Prefs& p) { return p.notifyHot(); };
    struct Case {
        const char* key;
        nlohmann::json stored;
        Read read;
        nlohmann::json expected;
        // True when the stored value, or one element of it, is rejected, which must leave one log
        // record. False means the value is used and nothing is logged.
        bool setAside;
    };
    // An object is neither a number nor a flag, so it serves for both checkMinutes and
    // autoCheckUSB.
    const auto object = nlohmann::json::parse(R"({"minutes": 10})");
    // A value has to pass two checks: it must read as the setting's type, and it must be one of
    // those offered. The text "30" passes both and gives 30, and 5.0 gives 5. The number 15 reads
    // well but is not offered, so checkMinutes gives 10. For flags, "no" and 0 read as false,
    // while "maybe" reads as neither and gives the default.
    const std::vector<Case> cases{
        {"checkMinutes", "ten", checkMinutes, 10, true},
        {"checkMinutes", 0, checkMinutes, 10, true},
        {"checkMinutes", -5, checkMinutes, 10, true},
        {"checkMinutes", 15, checkMinutes, 10, true},
        {"checkMinutes", object, checkMinutes, 10, true},
        {"checkMinutes", nullptr, checkMinutes, 10, true},
        {"checkMinutes", 60, checkMinutes, 60, false},
        {"checkMinutes", "30", checkMinutes, 30, false},
        {"checkMinutes", 5.0, checkMinutes, 5, false},
        {"keepDays", "four hundred", keepDays, 400, true},
        {"keepDays", 0, keepDays, 400, true},
        {"keepDays", 1, keepDays, 400, true},
        {"keepDays", 7, keepDays, 400, true},
        {"keepDays", 1e30, keepDays, 400, true},
        {"keepDays", true, keepDays, 400, true},
        {"keepDays", 30, keepDays, 30, false},
        {"lowSpacePercent", 99, lowSpace, 10, true},
        {"lowSpacePercent", 50, lowSpace, 10, true},
        {"lowSpacePercent", "ten", lowSpace, 10, true},
        {"lowSpacePercent", 20, lowSpace, 20, false},
        {"appearance", "Dark", appearance, "System", true},
        {"appearance", "lab", appearance, "System", true},
        {"appearance", 3, appearance, "System", true},
        {"appearance", "Void", appearance, "Void", false},
        {"hiddenDrives", "usb:1234:5678:64000000000", hidden, nlohmann::json::array(), true},
        // One element that is no text costs only itself: the hidden drives stay hidden.
        {"hiddenDrives", nlohmann::json::array({"disk4", 4, "usb:1234:5678:64000000000"}), hidden,
         nlohmann::json::array({"disk4", "usb:1234:5678:64000000000"}), true},
        {"hiddenDrives", nlohmann::json::array({"disk4"}), hidden, nlohmann::json::array({"disk4"}), false},
        {"menuBarShowsScore", "maybe", scoreShown, true, true},
        {"menuBarShowsScore", nlohmann::json::array({false}), scoreShown, true, true},
        {"menuBarShowsScore", "no", scoreShown, false, false},
        {"menuBarShowsScore", 0, scoreShown, false, false},
        {"showPlugCard", "off-ish", plugCard, true, true},
        {"autoCheckUSB", object, checkUSB, true, true},
        {"notifyWorse", "sometimes", worse, true, true},
        {"notifyChecked", "often", checked, false, true},
        {"notifyChecked", "yes", checked, true, false},
        {"notifyEjected", nullptr, ejected, true, true},
        {"notifyLowSpace", "never?", lowSpaceNote, true, true},
        {"notifyHot", "hot", hot, false, true},
        {"notifyHot", true, hot, true, false},
    };
    for (const auto& each : cases) {
        // Many rows share a key, so a failure has to show the stored value as well to be traced to
        // its row.
        SCOPED_TRACE(std::string(each.key) + " = " + each.stored.dump());
        PrefsFixture fixture;
        std::filesystem::create_directories(fixture.path.parent_path());
        // The file is written in the wrapped form from the start, and its exact text is kept so
        // that it can be compared at the end.
        const auto file = nlohmann::json{{"version", 1}, {"values", {{each.key, each.stored}}}}.dump();
        writeFile(fixture.path, file);
        // Logging is captured before the defaults are opened, so a line written while loading
        // would be counted too.
        Support::ScopedMemoryLog log;
        UserDefaults defaults(fixture.path);
        Prefs prefs(defaults, fixture.loginItem);
        EXPECT_EQ(each.read(prefs), each.expected);
        const auto records = log.sink().records();
        if (each.setAside) {
            // ASSERT ends the test here when the count is wrong, so front() below is not called on
            // an empty list.
            ASSERT_EQ(records.size(), 1U) << "one line for the value set aside";
            EXPECT_EQ(records.front().category, "settings");
            EXPECT_NE(records.front().message.find(each.key), std::string::npos) << records.front().message;
        } else {
            // The text after << is evaluated only when the check fails, and then there is at least
            // one record for front() to return.
            EXPECT_TRUE(records.empty()) << records.front().message;
        }
        EXPECT_EQ(readFile(fixture.path), file) << "reading the settings writes nothing";
    }
}

TEST(Prefs, AssignmentsWriteEveryTimeAndTellObserversOfChangesOnly)
{
    PrefsFixture fixture;
    UserDefaults defaults(fixture.path);
    Prefs prefs(defaults, fixture.loginItem);
    std::vector<Prefs::Setting> told;
    const auto id = prefs.observe([&told](Prefs::Setting setting) { told.push_back(setting); });

    // notifyHot is false by default and nothing is stored yet, so this changes the file but not
    // the value.
    prefs.setNotifyHot(false); // its current value
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(defaults.hasStoredValue("notifyHot")) << "the key is written all the same";
    prefs.setNotifyHot(true);
    prefs.setCheckMinutes(30);
    // The second 30 equals the current value, so observers hear of checkMinutes once for two
    // assignments.
    prefs.setCheckMinutes(30);
    EXPECT_EQ(told, (std::vector<Prefs::Setting>{Prefs::Setting::notifyHot, Prefs::Setting::checkMinutes}));

    std::vector<Prefs::Appearance> applied;
    prefs.setAppearance(Prefs::Appearance::void_);
    EXPECT_TRUE(applied.empty()) << "nothing applies before the application installs its applier";
    // The choice is stored even though there is no applier yet to act on it.
    EXPECT_EQ(defaults.string("appearance"), "Void");
    prefs.setAppearanceApplier([&applied](Prefs::Appearance appearance) { applied.push_back(appearance); });
    // The value is the one already set, yet the applier runs. Unlike an observer, it is called
    // without a change.
    prefs.setAppearance(Prefs::Appearance::void_);
    EXPECT_EQ(applied, std::vector<Prefs::Appearance>{Prefs::Appearance::void_}) << "applied on every assignment";

    int hiddenCalls = 0;
    prefs.setOnHiddenDrivesChange([&hiddenCalls] { ++hiddenCalls; });
    // Clears the settings reported so far, so that the check below sees just those from the hidden
    // drives.
    told.clear();
    prefs.setHiddenDrives({"disk4"});
    // An equal list again: the callback runs a second time, while observers were told once, when
    // the list went from empty to disk4.
    prefs.setHiddenDrives({"disk4"});
    EXPECT_EQ(hiddenCalls, 2) << "the store republishes on every assignment";
    EXPECT_EQ(told, std::vector<Prefs::Setting>{Prefs::Setting::hiddenDrives});
    EXPECT_EQ(defaults.stringArray("hiddenDrives"), std::vector<std::string>{"disk4"});

    prefs.removeObserver(id);
    // Going from 400 to 90 is a real change, so an observer still registered would bring told to
    // two entries.
    prefs.setKeepDays(90);
    EXPECT_EQ(told.size(), 1u);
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
    // The first list holds the keys that hiding stores, the second holds keys the drive may also
    // be listed under. A key can be in both, as the "usb:" one is here.
    const Keys usb{{"20-0x1-64000000000", "usb:174C:55AA:64000000000"}, {"usb:174C:55AA:64000000000", "S1"}};
    const Keys internal{{"disk0"}, {"disk0"}};
    // Hiding and showing both begin by clearing the keys of either list, and hiding then appends
    // the first list. With {"S1"} stored, hiding the USB drive drops S1 and adds its two keys.
    // Entries of other drives stay in their order, so "other" comes before the added keys.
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
    // hiddenList works on the list it is passed and returns the new one, so no Prefs object or
    // stored setting is needed.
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
    // The tick counts attempts, refused ones included: 1 after the refusal, 2 after the success.
    EXPECT_EQ(prefs.loginTick(), 1);
    // This follows what the login item ended up with, not what was asked for, so it stays false
    // after a refusal.
    EXPECT_FALSE(prefs.opensAtLogin());

    loginItem.setRefusal(std::nullopt);
    prefs.setOpenAtLogin(true);
    // Since the text outlives a later success, opensAtLogin is the value that shows the present
    // state.
    EXPECT_EQ(prefs.loginError(), "Operation not permitted") << "a success leaves the last refusal's text";
    EXPECT_EQ(prefs.loginTick(), 2);
    EXPECT_TRUE(prefs.opensAtLogin());
    // The refusal reports the error and then the tick. The success leaves the text as it was, so
    // it reports the tick alone.
    EXPECT_EQ(told, (std::vector<Prefs::Setting>{Prefs::Setting::loginError, Prefs::Setting::loginTick,
                                                 Prefs::Setting::loginTick}));
    // Both requests reached the login item, the refused one as well.
    EXPECT_EQ(loginItem.requests(), (std::vector<bool>{true, true}));
}
