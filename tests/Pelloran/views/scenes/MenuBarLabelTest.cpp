#include "Pelloran/views/window/FixedWindowModel.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/scenes/MenuBarLabel.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Platform/login/RecordingLoginItem.h"
#include "TestSupport/TestSupport.h"

#include <QtWidgets/QSystemTrayIcon>

#include <gtest/gtest.h>

#include <cmath>

using namespace Pelloran;
using namespace WindowTesting;

TEST(MenuBarLabel, TheIconIsTheLogoThenTheScoreThenTheTriangle)
{
    const auto digits = [](const char* text) {
        return std::ceil(Fonts::tabularWidth(Fonts::system(13, FontWeight::medium), QString::fromLatin1(text)));
    };
    struct Case {
        const char* name;
        std::optional<std::int64_t> score;
        bool attention;
        double width;
    };
    const std::vector<Case> cases{
        {"logo alone", std::nullopt, false, 22},
        {"logo and triangle", std::nullopt, true, 34},
        {"score 87", 87, false, 22 + 6 + digits("87")},
        {"score 100 and triangle", 100, true, 22 + 6 + digits("100") + 12},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(MenuBarLabel::iconLayout(c.score, c.attention).width, c.width) << c.name;
        const QImage image = MenuBarLabel::icon(c.score, c.attention, Qt::black, 2);
        EXPECT_EQ(image.height(), 32) << c.name;
        EXPECT_EQ(image.width(), int(std::ceil(c.width * 2))) << c.name;
        // The triangle's middle, 4 pt in from the right edge and 8 pt down, with attention;
        // without it the right end is the logo's or the score's, not a triangle's.
        const int apex = int((c.width - 4) * 2);
        if (c.attention) {
            EXPECT_GT(image.pixelColor(apex, 16).alpha(), 128) << c.name;
            EXPECT_EQ(image.pixelColor(apex, 2).alpha(), 0) << c.name << ": above the apex";
        }
    }
}

// The score reads in the locale's digits, as the window's figures do: the
// icon of an Arabic session draws ٨٧, not 87.
TEST(MenuBarLabel, TheScoreIsInTheLocalesDigits)
{
    const auto drawn = [](const char* locale) {
        const TestSupport::ScopedLocale language(locale);
        return MenuBarLabel::icon(87, false, Qt::black, 2);
    };
    const QImage latin = drawn("en_US");
    const QImage arabic = drawn("ar_EG");
    ASSERT_EQ(arabic.size(), latin.size()) << "tabular digits keep the icon's width";
    EXPECT_NE(arabic, latin);
    EXPECT_EQ(drawn("de_DE"), latin) << "German writes the same digits";
}

TEST(MenuBarLabel, AttentionComesFromTiersThatNeedALook)
{
    const std::vector<std::pair<Tier, bool>> cases{{Tier::healthy, false}, {Tier::watch, true},
                                                   {Tier::warning, true},  {Tier::failing, true},
                                                   {Tier::failed, true},   {Tier::limited, false}};
    for (const auto& [tier, expected] : cases) {
        DriveSummary drive = usbDisk();
        drive.tier = tier;
        EXPECT_EQ(MenuBarLabel::attention(drive), expected) << rawValue(tier);
    }
    EXPECT_FALSE(MenuBarLabel::attention(std::nullopt));
}

namespace {

// Settings of their own and a store whose one drive, the internal SSD, scores 87.
struct LabelWorld {
    LabelWorld()
    {
        DriveSummary ssd = internalSSD();
        ssd.score = 87;
        model.list = {ssd};
    }
    Platform::UserDefaults defaults{std::nullopt};
    Platform::RecordingLoginItem login;
    Prefs prefs{defaults, login};
    FixedWindowModel model;
};

} // namespace

TEST(MenuBarLabel, FollowsTheSettingAndTheStoresRequests)
{
    LabelWorld world;
    auto& [defaults, login, prefs, model] = world;
    model.list.push_back(usbDisk());
    model.arriving = WindowModel::Arrival{"disk4"};
    int opened = 0;
    std::vector<std::string> cards;
    MenuBarLabel label(model, prefs,
                       {[&] { ++opened; }, [&](const DriveSummary& drive) { cards.push_back("show " + drive.id); },
                        [&] { cards.push_back("hide"); }, {}});
    EXPECT_EQ(label.shownScore(), 87);
    EXPECT_TRUE(label.needsAttention()) << "the USB disk is on watch";
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(cards.empty()) << "the values found at start do nothing";
    label.activated();
    EXPECT_EQ(opened, 1) << "without a panel a click on the icon opens the window";
    opened = 0;

    prefs.setMenuBarShowsScore(false);
    EXPECT_EQ(label.shownScore(), std::nullopt);
    EXPECT_EQ(label.internalScore(), 87);
    EXPECT_NE(label.accessibleName().indexOf("87"), -1) << "the spoken name keeps the score";

    ++model.counters.drive;
    model.announce();
    EXPECT_EQ(opened, 1);

    model.arriving = WindowModel::Arrival{"disk5"}; // a drive that is not (or no longer) visible
    model.announce();
    model.arriving = WindowModel::Arrival{"disk4"};
    model.announce();
    prefs.setShowPlugCard(false);
    model.arriving = std::nullopt;
    model.announce();
    model.arriving = WindowModel::Arrival{"disk4"};
    model.announce();
    EXPECT_EQ(cards, (std::vector<std::string>{"hide", "show disk4", "hide", "hide"}));
}

// The tray's icon and tooltip follow the score and the attention mark, and
// stay as they are through the changes that leave both alone (each new icon
// goes out to the desktop's tray).
TEST(MenuBarLabel, TheTraysIconIsDrawnAgainOnlyWhenWhatItShowsChanges)
{
    LabelWorld world;
    auto& [defaults, login, prefs, model] = world;
    MenuBarLabel label(model, prefs, {[] {}, [](const DriveSummary&) {}, [] {}, {}});
    label.modelChanged();
    const QSystemTrayIcon& tray = *label.trayIcon();
    EXPECT_NE(tray.toolTip().indexOf("87"), -1) << tray.toolTip().toStdString();
    const qint64 first = tray.icon().cacheKey();

    model.stats.selfWrittenBytes = 4096; // nothing the icon shows
    model.announce();
    EXPECT_EQ(tray.icon().cacheKey(), first);

    model.list.front().score = 61;
    model.announce();
    EXPECT_NE(tray.icon().cacheKey(), first);
    EXPECT_NE(tray.toolTip().indexOf("61"), -1) << tray.toolTip().toStdString();
}
