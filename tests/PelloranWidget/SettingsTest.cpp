#include "PelloranWidget/DriveWidgetIntent.h"
#include "PelloranWidget/PelloranHealthWidget.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "PelloranWidget/PlacedWidgets.h"
#include "PelloranWidget/WidgetConfigurationDialog.h"
#include "Platform/defaults/UserDefaults.h"
#include "Support/Locale.h"
#include "TestSupport/TestSupport.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Pelloran;
namespace fs = std::filesystem;

namespace {

Support::Date settingsNoon() { return Support::dateFromUnixSeconds(1'773'144'000); }

} // namespace

// The configuration: the family's parameters, the choice it gives, and a
// stored form that keeps stats by their raw values.
TEST(WidgetSettings, TheIntentGivesTheChoiceAndSurvivesTheFile)
{
    using P = DriveWidgetIntent::Parameter;
    EXPECT_EQ(DriveWidgetIntent::parameterSummary(WidgetFamily::systemSmall), (std::vector<P>{P::drive, P::stat, P::fullColor}));
    for (const auto family : {WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
        EXPECT_EQ(DriveWidgetIntent::parameterSummary(family),
                  (std::vector<P>{P::drive, P::first, P::second, P::third, P::fullColor}));
    }

    const DriveWidgetIntent fresh;
    const WidgetChoice defaults = fresh.choice();
    EXPECT_EQ(defaults, WidgetChoice{}) << "a new widget: own drive, health score, temperature, data written, power-on time";

    DriveWidgetIntent set;
    set.drive = DriveEntity{"usb:WD-1", "Travel", "USB"};
    set.stat = WidgetStat::volumes;
    set.first = WidgetStat::forecast;
    set.second = WidgetStat::forecast;
    set.third = WidgetStat::smartStatus;
    set.fullColor = false;
    const WidgetChoice choice = set.choice();
    EXPECT_EQ(choice.driveKey, "usb:WD-1");
    EXPECT_EQ(choice.driveName, "Travel");
    EXPECT_EQ(choice.stats, (std::vector<WidgetStat>{WidgetStat::forecast, WidgetStat::forecast, WidgetStat::smartStatus}));
    EXPECT_FALSE(choice.fullColor);
    EXPECT_EQ(DriveWidgetIntent::fromJson(set.toJson()), set);
    EXPECT_EQ(set.toJson()["stat"], "volumes");

    // A stored stat this version does not know, or a mistyped value, keeps the default.
    auto odd = set.toJson();
    odd["first"] = "wearLevel";
    odd["fullColor"] = "no";
    odd["drive"] = {{"id", ""}};
    const auto read = DriveWidgetIntent::fromJson(odd);
    EXPECT_EQ(read.first, WidgetStat::temperature);
    EXPECT_TRUE(read.fullColor);
    EXPECT_EQ(read.drive, std::nullopt);
}

// The process's own file of placed widgets: written whole, read element by
// element, and never written over when it could not be read.
TEST(WidgetSettings, PlacedWidgetsAreKeptInTheirOwnFile)
{
    TestSupport::TemporaryFolder folder;
    const fs::path path = folder / "config" / "desktop-widgets.json";
    PlacedWidgets placed(path);
    placed.load(settingsNoon());
    EXPECT_TRUE(placed.widgets().empty()) << "no file: an empty desktop";
    PlacedWidget large{"a", WidgetFamily::systemLarge, {}, 900, 40};
    large.configuration.third = WidgetStat::volumes;
    placed.widgets() = {large, PlacedWidget{"b", WidgetFamily::systemSmall, {}, -20, 300}};
    ASSERT_TRUE(placed.save());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    PlacedWidgets again(path);
    again.load(settingsNoon());
    EXPECT_EQ(again.widgets(), placed.widgets());

    // One bad widget among good ones is left out alone; a repeated id counts once.
    auto document = PlacedWidgets::toJson(placed.widgets());
    document["widgets"].push_back({{"id", "c"}, {"family", "systemHuge"}, {"x", 0}, {"y", 0}});
    document["widgets"].push_back({{"id", "d"}, {"family", "systemSmall"}, {"x", 1.5}, {"y", 0}});
    document["widgets"].push_back({{"id", "a"}, {"family", "systemSmall"}, {"x", 0}, {"y", 0}});
    document["widgets"].push_back({{"id", "e"}, {"family", "systemMedium"}, {"x", 5'000'000}, {"y", 0}});
    const auto decoded = PlacedWidgets::fromJson(document);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), placed.widgets());

    // A damaged file or one of a newer version is moved aside, never overwritten.
    for (const std::string& text : {std::string("{\"widgets\": [ "), std::string(R"({"version": 9, "widgets": []})")}) {
        SCOPED_TRACE(text);
        fs::remove_all(folder / "config");
        fs::create_directories(folder / "config");
        TestSupport::writeFile(path, text);
        PlacedWidgets damaged(path);
        damaged.load(settingsNoon());
        EXPECT_TRUE(damaged.widgets().empty());
        bool setAside = false;
        for (const auto& entry : fs::directory_iterator(folder / "config")) {
            setAside = setAside || entry.path().filename().string().rfind("desktop-widgets.json.unreadable-", 0) == 0;
        }
        EXPECT_TRUE(setAside);
        damaged.widgets().push_back(large);
        EXPECT_TRUE(damaged.save()) << "once moved aside, the new list is saved";
    }
}

// The widget speaks the language the application runs in: the application's
// choice, when it is one of the ten, resolved against the catalogs as the
// application resolves it.
TEST(WidgetSettings, TheWidgetFollowsTheApplicationsLanguage)
{
    struct Case {
        const char* name;
        std::optional<nlohmann::json> stored; // none: nothing shared
        bool changes;
        std::string language;
    };
    // Whichever localisation the catalogs give Simplified Chinese, the widget runs in it, as the application does.
    const std::string chinese = AppLanguage::running(std::string("zh-Hans"));
    const std::vector<Case> cases{
        {"German", nlohmann::json("de"), true, "de"},
        {"Arabic", nlohmann::json("ar"), true, "ar"},
        {"Simplified Chinese", nlohmann::json("zh-Hans"), chinese != "en", chinese},
        {"a language the application does not offer", nlohmann::json("pt"), false, "en"},
        {"a near miss", nlohmann::json("DE"), false, "en"},
        {"not text", nlohmann::json(7), false, "en"},
        {"nothing stored", std::nullopt, false, "en"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        Support::Localization::setLanguage(std::string("en"));
        Platform::UserDefaults shared(std::nullopt);
        if (each.stored) shared.set("appLanguage", *each.stored);
        EXPECT_EQ(applyAppLanguage(&shared), each.changes);
        EXPECT_EQ(Support::Localization::language(), each.language);
    }
    EXPECT_FALSE(applyAppLanguage(nullptr)) << "no shared settings: the desktop's language";

    // The shared settings are read, never changed: a damaged file stays as it is.
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "group-settings.json";
    EXPECT_EQ(readSharedDefaults(path), nullptr);
    TestSupport::writeFile(path, R"({"version": 1, "values": {"appLanguage": "ar"}})");
    const auto shared = readSharedDefaults(path);
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(applyAppLanguage(shared.get()));
    EXPECT_EQ(Support::Localization::language(), "ar");
    TestSupport::writeFile(path, "{\"values\": ");
    EXPECT_EQ(readSharedDefaults(path), nullptr);
    EXPECT_EQ(TestSupport::readFile(path), "{\"values\": ");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1) << "nothing moved aside";
    Support::Localization::setLanguage(std::string("en"));
    Support::Localization::setLocale(Support::Locale::english());
}

// The one widget in the gallery.
TEST(WidgetSettings, TheGalleryOffersOneWidgetInThreeSizes)
{
    EXPECT_EQ(PelloranHealthWidget::displayName(), "Drive health");
    EXPECT_EQ(PelloranHealthWidget::description(), "A drive’s health at a glance: the Mac’s SSD, or any drive you choose.");
    EXPECT_EQ(PelloranHealthWidget::supportedFamilies(),
              (std::vector<WidgetFamily>{WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}));
    for (const auto family : PelloranHealthWidget::supportedFamilies()) {
        EXPECT_EQ(PelloranHealthWidget::familyFromRawValue(PelloranHealthWidget::familyRawValue(family)), family);
    }
}

// The settings' drive picker says in each entry how the drive is connected,
// or that it is not: a drive that is away reads so in the list, not only in
// a tooltip. A kept choice nothing lists any more reads so too.
TEST(WidgetSettings, ThePickersEntriesSayWhichDrivesAreNotConnected)
{
    DriveWidgetIntent current;
    current.drive = DriveEntity{"Gone", "Gone", "USB"};
    WidgetConfigurationDialog dialog(WidgetFamily::systemSmall, current, {});
    dialog.setDriveChoices({{"own", "Internal SSD", "Internal SSD", true},
                            {"Older", "Older", "Not connected · last seen 3 days ago", false}});
    QComboBox* box = dialog.driveBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 3);
    const auto lines = [box](int index) { return box->itemText(index).split(QLatin1Char('\n')); };
    EXPECT_EQ(lines(0), (QStringList{"Internal SSD", "Internal SSD"}));
    EXPECT_EQ(lines(1), (QStringList{"Older", "Not connected · last seen 3 days ago"}));
    EXPECT_EQ(lines(2), (QStringList{"Drive not connected", "Not connected"}));
    EXPECT_EQ(dialog.intent().drive->id, "Gone") << "the kept choice stays chosen";
}

// No Linux desktop tints widgets: on this computer the full-colour switch
// says it changes nothing, where a Mac reads the setting's own name.
TEST(WidgetSettings, TheFullColorSwitchIsTruthfulOnTheHost)
{
    const auto shown = [] {
        WidgetConfigurationDialog dialog(WidgetFamily::systemMedium, DriveWidgetIntent{}, {});
        return dialog.fullColorBox()->text().toStdString();
    };
    {
        const TestSupport::ScopedWording mac(Support::Wording::mac);
        EXPECT_EQ(shown(), "Allow in full color");
    }
    const TestSupport::ScopedWording host(Support::Wording::host);
    EXPECT_NE(shown(), "Allow in full color");
    EXPECT_NE(shown().find("changes nothing"), std::string::npos) << shown();
}

// Each stat box of the settings opens on its own stat of the widget and sets
// that stat alone: the small widget's one stat, the medium and large
// widgets' first, second and third.
TEST(WidgetSettings, EachStatBoxShowsAndSetsItsOwnStat)
{
    using P = DriveWidgetIntent::Parameter;
    DriveWidgetIntent current;
    current.stat = WidgetStat::lifeLeft;
    current.first = WidgetStat::freeSpace;
    current.second = WidgetStat::speedCeiling;
    current.third = WidgetStat::forecast;
    struct Box {
        P parameter;
        WidgetStat shown;  // the stat it opens on
        WidgetStat picked; // the stat chosen in it
    };
    struct Case {
        WidgetFamily family;
        std::vector<Box> boxes;
        DriveWidgetIntent expected;
    };
    DriveWidgetIntent small = current;
    small.stat = WidgetStat::temperature;
    DriveWidgetIntent medium = current;
    medium.first = WidgetStat::smartStatus;
    medium.second = WidgetStat::healthScore;
    medium.third = WidgetStat::powerOnHours;
    const Case cases[] = {
        {WidgetFamily::systemSmall, {{P::stat, WidgetStat::lifeLeft, WidgetStat::temperature}}, small},
        {WidgetFamily::systemMedium,
         {{P::first, WidgetStat::freeSpace, WidgetStat::smartStatus},
          {P::second, WidgetStat::speedCeiling, WidgetStat::healthScore},
          {P::third, WidgetStat::forecast, WidgetStat::powerOnHours}},
         medium},
    };
    const auto raw = [](WidgetStat stat) { return QString::fromUtf8(rawValue(stat).data(), static_cast<int>(rawValue(stat).size())); };
    for (const Case& each : cases) {
        WidgetConfigurationDialog dialog(each.family, current, {});
        EXPECT_EQ(dialog.intent(), current) << "nothing chosen, nothing changes";
        for (const Box& box : each.boxes) {
            QComboBox* shown = dialog.statBox(box.parameter);
            ASSERT_NE(shown, nullptr) << static_cast<int>(box.parameter);
            EXPECT_EQ(shown->currentData().toString(), raw(box.shown)) << static_cast<int>(box.parameter);
            shown->setCurrentIndex(shown->findData(raw(box.picked)));
        }
        EXPECT_EQ(dialog.intent(), each.expected) << PelloranHealthWidget::familyRawValue(each.family);
    }
}
